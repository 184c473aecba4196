import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useOptionalLocalContent } from '@/content';
import { type EditorContentStore, useOptionalEditorContent } from '@/editor/editorContent';
import { useManuscriptServices } from '@/editor/manuscript';
import { diagnosticSubscription, diagnosticTask } from '@/monitoring';
import type { ManuscriptSnapshot } from '@/records';

/** The versions of a document as the archive shows them. */
export interface ManuscriptVersions {
  readonly versions: readonly ManuscriptSnapshot[];
  readonly selected: ManuscriptSnapshot | undefined;
  readonly loading: boolean;
  readonly error: boolean;
  retry(): void;
  select(id: string): void;
  /** Makes the version's pictures available; fails with "SNAPSHOT_ATTACHMENT_MISSING" when some cannot be. */
  prepareRestore(snapshot: ManuscriptSnapshot): Promise<void>;
  /** Reads the list again, as after an archive or restore by this screen. */
  reload(): void;
}

/**
 * The document's archived versions from the content store, read again on every announced change and on
 * `retry`; the answer of an older read is dropped.
 */
export function useManuscriptVersions(documentId: string, enabled = true): ManuscriptVersions {
  const editorStore = useOptionalEditorContent();
  const content = useOptionalLocalContent();
  // The editors' store where there is one (the editor screens), else the screens' own.
  const getStore = useMemo((): (() => Promise<EditorContentStore>) => {
    if (editorStore !== null) return editorStore;
    if (content !== null) return content.getRepository;
    return () => Promise.reject(new Error('EDITOR_V2_STORAGE_UNAVAILABLE'));
  }, [editorStore, content]);
  const { downloadAttachments } = useManuscriptServices();
  const [versions, setVersions] = useState<readonly ManuscriptSnapshot[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState(false);
  const [reads, setReads] = useState(0);
  const latest = useRef(0);

  useEffect(() => {
    if (!enabled) return;
    const read = ++latest.current;
    void diagnosticTask('manuscript-history', async () => {
      const store = await getStore();
      if (store.listManuscriptSnapshots === undefined) throw new Error('EDITOR_V2_STORAGE_UNAVAILABLE');
      return store.listManuscriptSnapshots(documentId);
    }).then((list) => {
      if (read !== latest.current) return;
      setVersions(list);
      setError(false);
      setLoading(false);
    }, () => {
      if (read !== latest.current) return;
      setError(true);
      setLoading(false);
    });
  }, [enabled, getStore, documentId, reads]);

  useEffect(() => {
    if (!enabled || content === null) return undefined;
    return diagnosticSubscription('manuscript-history', () => content.subscribe(() => setReads((count) => count + 1)));
  }, [enabled, content]);

  const reload = useCallback(() => setReads((count) => count + 1), []);
  const prepareRestore = useCallback(async (snapshot: ManuscriptSnapshot) => {
    const store = await getStore();
    const missing = async () => {
      const absent: string[] = [];
      for (const hash of snapshot.imageAttachmentIds) {
        if ((await store.getAttachmentContent?.(hash)) === undefined) absent.push(hash);
      }
      return absent;
    };
    const absent = await missing();
    if (absent.length === 0) return;
    await downloadAttachments(absent).catch(() => undefined);
    if ((await missing()).length > 0) throw new Error('SNAPSHOT_ATTACHMENT_MISSING');
  }, [getStore, downloadAttachments]);

  return {
    versions,
    selected: versions.find((version) => version.id === selectedId) ?? versions[0],
    loading,
    error,
    retry: reload,
    reload,
    select: setSelectedId,
    prepareRestore,
  };
}
