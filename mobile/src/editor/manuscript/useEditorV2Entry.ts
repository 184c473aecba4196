import { useCallback, useEffect, useRef, useState } from 'react';
import { useEditorContent } from '@/editor/editorContent';
import type { EditorV2Recovery } from '@/editor/drafts';
import type { ProseTemplateKind } from '@/editor/prose/templates';
import type { DocumentRecord } from '@/records';
import { readEditorEntry, restoreEditorRecovery } from './editorEntry';
import type { ManuscriptDraft } from './manuscriptStore';
import { countBeforeOpening } from './openingStats';
import { prepareProseManuscript } from './prepareProseManuscript';

/** What the writing session opens a document with: its draft and recoveries, and the actions on them. */
export interface EditorV2Entry {
  /** Not read yet (undefined), none stored (null), or the draft to edit. */
  readonly draft: ManuscriptDraft | null | undefined;
  readonly recoveries: readonly EditorV2Recovery[];
  readonly error: boolean;
  readonly busy: boolean;
  migrate(): Promise<void>;
  restoreRecovery(recovery: EditorV2Recovery): Promise<boolean>;
  discardRecovery(sessionId: string): Promise<void>;
  retry(): void;
}

/**
 * Finds or creates the draft of a document when it opens: reads the stored draft (brought up to date) and
 * its recoveries, creates a draft when there is none, and restores or discards recoveries. Results that
 * arrive after the screen left or moved to another document are dropped.
 */
export function useEditorV2Entry(document: DocumentRecord, isNew = false, template?: ProseTemplateKind): EditorV2Entry {
  const getStore = useEditorContent();
  const [draft, setDraft] = useState<ManuscriptDraft | null | undefined>(undefined);
  const [recoveries, setRecoveries] = useState<readonly EditorV2Recovery[]>([]);
  const [error, setError] = useState(false);
  const [busy, setBusy] = useState(false);
  const [reloads, setReloads] = useState(0);
  const latest = useRef({ document, draft, mounted: false });
  latest.current.document = document;
  latest.current.draft = draft;
  const creation = useRef<Promise<void> | null>(null);
  const documentId = document.id;
  const current = useCallback((id: string) => latest.current.mounted && latest.current.document.id === id, []);

  useEffect(() => {
    latest.current.mounted = true;
    return () => {
      latest.current.mounted = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    setDraft(undefined);
    setRecoveries([]);
    void (async () => {
      try {
        const read = await readEditorEntry(await getStore(), latest.current.document);
        if (read.draft !== null && live) await countBeforeOpening(read.draft.snapshot);
        if (!live) return;
        setDraft(read.draft);
        setRecoveries(read.recoveries);
      } catch {
        if (live) setError(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [documentId, getStore, reloads]);

  const migrate = useCallback((): Promise<void> => {
    if (creation.current !== null) return creation.current;
    const id = latest.current.document.id;
    const run = (async () => {
      setBusy(true);
      setError(false);
      try {
        const store = await getStore();
        const prepared = await prepareProseManuscript(store, latest.current.document, {
          isNew, deferCreation: isNew, synchronize: true, template,
        });
        if (current(id)) await countBeforeOpening(prepared.snapshot);
        if (current(id)) setDraft(prepared);
      } catch {
        if (current(id)) setError(true);
      } finally {
        creation.current = null;
        setBusy(false);
      }
    })();
    creation.current = run;
    return run;
  }, [getStore, current, isNew, template]);

  useEffect(() => {
    if (draft === null && !error && creation.current === null) void migrate();
  }, [draft, error, migrate]);

  const restoreRecovery = useCallback(
    async (recovery: EditorV2Recovery): Promise<boolean> => {
      const id = latest.current.document.id;
      setBusy(true);
      setError(false);
      try {
        const shown = latest.current.draft;
        if (shown == null) throw new Error('DOCUMENT_REMOVED');
        const result = await restoreEditorRecovery(await getStore(), shown, recovery);
        if (!current(id)) return false;
        if (result.kind === 'conflict') {
          setDraft(result.stored);
          throw new Error('EDITOR_V2_DRAFT_CONFLICT');
        }
        setDraft(result.draft);
        setRecoveries((list) => list.filter((item) => item.sessionId !== recovery.sessionId));
        return true;
      } catch {
        if (current(id)) setError(true);
        return false;
      } finally {
        setBusy(false);
      }
    },
    [getStore, current],
  );

  const discardRecovery = useCallback(
    async (sessionId: string): Promise<void> => {
      const id = latest.current.document.id;
      const store = await getStore();
      if (store.clearEditorV2Recovery === undefined) throw new Error('EDITOR_V2_RECOVERY_UNAVAILABLE');
      await store.clearEditorV2Recovery(id, sessionId);
      if (current(id)) setRecoveries((list) => list.filter((item) => item.sessionId !== sessionId));
    },
    [getStore, current],
  );

  const retry = useCallback(() => {
    setError(false);
    setReloads((count) => count + 1);
  }, []);

  return { draft, recoveries, error, busy, migrate, restoreRecovery, discardRecovery, retry };
}
