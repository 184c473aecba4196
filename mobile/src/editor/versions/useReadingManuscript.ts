import { useCallback, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { normalizeManuscriptName } from '@/editor/manuscript';
import { checkedSnapshot, snapshotOfBody } from '@/editor/manuscript';
import { type DocumentRecord, type ManuscriptSnapshot, type ManuscriptState, nextDocumentTimestamp } from '@/records';
import { type ManuscriptVersions, useManuscriptVersions } from './useManuscriptVersions';

const fail = (code: string): never => {
  throw new Error(code);
};

/**
 * The reading view's versions: the list, and renames and restores that write the stored document, one at
 * a time ("MANUSCRIPT_BUSY" for a second rename; a second restore answers false).
 */
export function useReadingManuscript(documentId: string, onChanged: () => void, enabled = true): {
  versions: ManuscriptVersions;
  busy: boolean;
  renameCurrent(name: string): Promise<void>;
  renameArchived(snapshotId: string, name: string): Promise<void>;
  restore(document: DocumentRecord, snapshot: ManuscriptSnapshot): Promise<boolean>;
} {
  const { getRepository } = useLocalContent();
  const versions = useManuscriptVersions(documentId, enabled);
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const latest = useRef(onChanged);
  latest.current = onChanged;

  const exclusive = useCallback(async <T,>(work: () => Promise<T>): Promise<T> => {
    if (running.current) fail('MANUSCRIPT_BUSY');
    running.current = true;
    setBusy(true);
    try {
      return await work();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  // Saves the document with a changed manuscript state at a time after its last one. The document is read
  // inside the write's transaction, so a save of another window is never written over with older text.
  const rename = useCallback((change: (state: ManuscriptState) => ManuscriptState, snapshotId?: string) => exclusive(async () => {
    const store = await getRepository();
    if (snapshotId !== undefined && !(await store.listManuscriptSnapshots(documentId)).some((snapshot) => snapshot.id === snapshotId)) {
      fail('SNAPSHOT_NOT_FOUND');
    }
    await store.saveDocumentChange(documentId, (stored) => {
      const document = stored ?? fail('DOCUMENT_NOT_FOUND');
      const state = document.manuscript ?? { manuscriptId: document.id, stage: 0 };
      return { ...document, manuscript: change(state), updatedAt: nextDocumentTimestamp(document.updatedAt) };
    });
    latest.current();
  }), [exclusive, getRepository, documentId]);

  const renameCurrent = useCallback((name: string) => rename((state) => {
    const { name: _previous, ...rest } = state;
    return name.trim() === '' ? rest : { ...rest, name: normalizeManuscriptName(name) };
  }), [rename]);

  const renameArchived = useCallback((snapshotId: string, name: string) => rename((state) => {
    const archivedNames: Record<string, string> = { ...state.archivedNames };
    if (name.trim() === '') delete archivedNames[snapshotId];
    else archivedNames[snapshotId] = normalizeManuscriptName(name);
    return { ...state, archivedNames };
  }, snapshotId), [rename]);

  const { prepareRestore } = versions;
  const restore = useCallback(async (document: DocumentRecord, snapshot: ManuscriptSnapshot) => {
    if (running.current) return false;
    try {
      await exclusive(async () => {
        await prepareRestore(snapshot);
        // A document written in the editor keeps a draft, which takes the version's text as its snapshot.
        const prose = document.editorVersion === 2 ? checkedSnapshot(snapshot.prose ?? snapshotOfBody(snapshot.body)) : undefined;
        await (await getRepository()).archiveManuscript(document, snapshot.id, prose);
        latest.current();
      });
      return true;
    } catch {
      return false;
    }
  }, [exclusive, prepareRestore, getRepository]);

  return { versions, busy, renameCurrent, renameArchived, restore };
}
