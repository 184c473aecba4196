import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { useEditorContent } from '@/editor/editorContent';
import { useEditScope } from '@/kit/EditScopeProvider';
import { useLifecycle } from '@/lifecycle/Lifecycle';
import type { DocumentRecord } from '@/records';
import { documentRecoveryBuffer } from './documentRecoveryBuffer';
import { FormDocumentController, type FormDocumentState } from './formDocument';
import type { FormModelAdapter } from './modelAdapter';

/** What a structured editor screen works with: the state of its document and the edits and saves on it. */
export interface FormDocument<Model> extends FormDocumentState<Model> {
  change(edit: (model: Model) => Model): void;
  changeWithTitle(edit: (model: Model) => Model, title: string): void;
  changeTitle(title: string): void;
  finish(): void;
  flush(): Promise<boolean>;
  move(bookId: string): Promise<boolean>;
}

/**
 * The autosaving controller of one open structured document (diary, world, cast, timeline, scheduler): edits
 * apply at once and are saved shortly after, a copy newer than the stored document is recovered on opening,
 * leaving the active state flushes and unmounting flushes before the autosave closes.
 */
export function useFormDocument<Model>(document: DocumentRecord, adapter: FormModelAdapter<Model>, initialModel?: Model): FormDocument<Model> {
  const getStore = useEditorContent();
  const scope = useEditScope();
  const { appState } = useLifecycle();
  const [controller] = useState(
    () =>
      new FormDocumentController(
        document,
        adapter,
        { store: getStore, buffer: documentRecoveryBuffer, interacting: () => scope?.interacting() ?? false },
        initialModel,
      ),
  );
  useEffect(() => {
    void controller.attach();
    return () => void controller.detach();
  }, [controller]);
  useEffect(() => controller.receive(document), [controller, document]);
  useEffect(() => {
    if (appState !== 'active') controller.finish();
  }, [controller, appState]);
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  return {
    ...state,
    change: useCallback((edit: (model: Model) => Model) => controller.change(edit), [controller]),
    changeWithTitle: useCallback((edit: (model: Model) => Model, title: string) => controller.change(edit, title), [controller]),
    changeTitle: useCallback((title: string) => controller.changeTitle(title), [controller]),
    finish: useCallback(() => controller.finish(), [controller]),
    flush: useCallback(() => controller.flush(), [controller]),
    move: useCallback((bookId: string) => controller.move(bookId), [controller]),
  };
}
