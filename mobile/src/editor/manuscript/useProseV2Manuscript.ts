import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useEditorContent } from '@/editor/editorContent';
import { i18n } from '@/i18n';
import { ManuscriptController, type ManuscriptView } from './manuscriptController';
import type { ManuscriptDraft } from './manuscriptStore';
import { useManuscriptServices } from './manuscriptServices';

// The parts of the view every checkpoint changes. A screen reads them with `useManuscriptView` where it
// shows them, so that a checkpoint renders those parts and not the whole screen.
type CheckpointFields = 'phase' | 'stats';

/** What the manuscript screen renders from: the view without the parts every checkpoint changes. */
export type ManuscriptScreenView = Omit<ManuscriptView, CheckpointFields>;

/** The manuscript screen's saving: the view of the controller (less its checkpoint parts) and its operations, bound. */
export type ProseV2Manuscript = ManuscriptScreenView &
  Pick<
    ManuscriptController,
    | 'initial' | 'onCheckpoint' | 'updateMetadata' | 'currentDocumentInfo' | 'currentDocument' | 'save' | 'keepRecovery'
    | 'adopt' | 'renameManuscript' | 'renameArchivedManuscript' | 'archive' | 'restoreVersion' | 'pickImages'
    | 'importImages' | 'resolveImage' | 'clipboard' | 'exportCurrent' | 'subscribe' | 'getView'
  >;

/**
 * The value `select` reads from the manuscript's current view; the calling component renders again only when
 * that value changes (compared with `Object.is`, so `select` gives a primitive or a kept object).
 */
export function useManuscriptView<T>(manuscript: Pick<ProseV2Manuscript, 'subscribe' | 'getView'>, select: (view: ManuscriptView) => T): T {
  return useSyncExternalStore(manuscript.subscribe, () => select(manuscript.getView()));
}

// The screen's part of the controller's views: the same object for as long as none of its fields changed.
function screenViews(controller: ManuscriptController): () => ManuscriptScreenView {
  let last: ManuscriptScreenView | null = null;
  return () => {
    const { phase: _phase, stats: _stats, ...fields } = controller.getView();
    const kept = last;
    if (kept !== null && (Object.keys(fields) as (keyof ManuscriptScreenView)[]).every((key) => Object.is(kept[key], fields[key]))) return kept;
    last = fields;
    return fields;
  };
}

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
  const screenView = useMemo(() => screenViews(controller), [controller]);
  const view = useSyncExternalStore(controller.subscribe, screenView);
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
      subscribe: controller.subscribe,
      getView: controller.getView,
    }),
    [controller],
  );
  return { ...view, initial: controller.initial, ...operations };
}
