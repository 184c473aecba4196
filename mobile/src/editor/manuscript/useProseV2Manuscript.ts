import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useEditorContent } from '@/editor/editorContent';
import { i18n } from '@/i18n';
import { ManuscriptController, type ManuscriptView } from './manuscriptController';
import type { ManuscriptDraft } from './manuscriptStore';
import { useManuscriptServices } from './manuscriptServices';

/** The manuscript screen's saving: the view of the controller and its operations, bound. */
export type ProseV2Manuscript = ManuscriptView &
  Pick<
    ManuscriptController,
    | 'initial' | 'onCheckpoint' | 'updateMetadata' | 'currentDocumentInfo' | 'currentDocument' | 'save' | 'keepRecovery'
    | 'adopt' | 'renameManuscript' | 'renameArchivedManuscript' | 'archive' | 'restoreVersion' | 'pickImages'
    | 'importImages' | 'resolveImage' | 'clipboard' | 'exportCurrent'
  >;

/**
 * The manuscript controller of a draft for as long as the screen shows that document: it saves every
 * checkpoint of the editor and, when the screen goes, flushes once more before its edit session closes.
 */
export function useProseV2Manuscript(draft: ManuscriptDraft): ProseV2Manuscript {
  const getStore = useEditorContent();
  const services = useManuscriptServices();
  const [controller] = useState(
    () =>
      new ManuscriptController(draft, {
        store: getStore,
        services,
        translate: (key, options) => i18n.t(key, options),
      }),
  );
  useEffect(() => {
    controller.attach();
    return () => void controller.detach();
  }, [controller]);
  const view = useSyncExternalStore(controller.subscribe, controller.getView);
  const operations = useMemo(
    () => ({
      onCheckpoint: controller.onCheckpoint.bind(controller),
      updateMetadata: controller.updateMetadata.bind(controller),
      currentDocumentInfo: controller.currentDocumentInfo.bind(controller),
      currentDocument: controller.currentDocument.bind(controller),
      save: controller.save.bind(controller),
      keepRecovery: controller.keepRecovery.bind(controller),
      adopt: controller.adopt.bind(controller),
      renameManuscript: controller.renameManuscript.bind(controller),
      renameArchivedManuscript: controller.renameArchivedManuscript.bind(controller),
      archive: controller.archive.bind(controller),
      restoreVersion: controller.restoreVersion.bind(controller),
      pickImages: controller.pickImages.bind(controller),
      importImages: controller.importImages.bind(controller),
      resolveImage: controller.resolveImage.bind(controller),
      clipboard: controller.clipboard.bind(controller),
      exportCurrent: controller.exportCurrent.bind(controller),
    }),
    [controller],
  );
  return { ...view, initial: controller.initial, ...operations };
}
