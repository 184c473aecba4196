import { type EditorV2Draft, type EditorV2Recovery, assertEditorV2Draft } from '@/editor/drafts';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';
import { check } from '@/records/checks';
import { checkedSnapshot } from './checkedSnapshot';
import { type ManuscriptDraft, type ManuscriptStore, draftSave, projectionTime } from './manuscriptStore';
import { reconcilePublishedProse } from './reconcilePublishedProse';

/** What opening a document finds: its draft (none yet: null) and the recoveries kept beside it, newest first. */
export interface EditorEntryRead {
  readonly draft: EditorV2Draft | null;
  readonly recoveries: readonly EditorV2Recovery[];
}

/** True when the recovery holds nothing beyond the draft's saved text: the same body and title. */
export function holdsOnlySavedText(recovery: EditorV2Recovery, draft: EditorV2Draft): boolean {
  const saved = draft.document ?? draft.original;
  return recovery.document.body === saved.body && recovery.document.title === saved.title;
}

/**
 * Reads the stored draft of a document, checked and brought up to date, with its recoveries (read only
 * when a draft exists); every snapshot is read, so one of another schema fails the whole read. A recovery
 * that holds nothing beyond the saved text is not offered, and its record goes.
 */
export async function readEditorEntry(store: ManuscriptStore, document: DocumentRecord): Promise<EditorEntryRead> {
  const stored = await store.getEditorV2Draft?.(document.id);
  if (stored === undefined) return { draft: null, recoveries: [] };
  assertEditorV2Draft(stored);
  checkedSnapshot(stored.snapshot);
  const draft = await reconcilePublishedProse(store, stored, document);
  const recoveries: EditorV2Recovery[] = [];
  for (const recovery of (await store.listEditorV2Recoveries?.(document.id)) ?? []) {
    checkedSnapshot(recovery.snapshot);
    if (!holdsOnlySavedText(recovery, draft)) recoveries.push(recovery);
    else await store.clearEditorV2Recovery?.(recovery.documentId, recovery.sessionId).catch(() => undefined);
  }
  return { draft, recoveries };
}

/** The outcome of a restore: the new draft, or the stored draft that differed from the one on screen. */
export type RecoveryRestore =
  | { readonly kind: 'restored'; readonly draft: EditorV2Draft }
  | { readonly kind: 'conflict'; readonly stored: EditorV2Draft };

/**
 * Makes a recovery the document's next draft revision and deletes the recovery record. A stored draft that
 * no longer equals the one on screen is answered as a conflict and nothing is written.
 */
export async function restoreEditorRecovery(
  store: ManuscriptStore,
  shown: ManuscriptDraft,
  recovery: EditorV2Recovery,
): Promise<RecoveryRestore> {
  const stored = store.saveEditorV2Draft !== undefined ? await store.getEditorV2Draft?.(shown.documentId) : undefined;
  check(stored !== undefined, 'DOCUMENT_REMOVED');
  if (JSON.stringify(stored) !== JSON.stringify(shown)) return { kind: 'conflict', stored };
  const snapshot = checkedSnapshot(recovery.snapshot);
  const published = stored.published === true;
  const document = { ...recovery.document, updatedAt: nextDocumentTimestamp(projectionTime(stored)) };
  const next: EditorV2Draft = { ...stored, revision: stored.revision + 1, minReaderVersion: 2, minWriterVersion: 2, snapshot, document };
  await draftSave(store)(next, stored.revision, published ? document : undefined, published ? projectionTime(stored) : undefined);
  await store.clearEditorV2Recovery?.(recovery.documentId, recovery.sessionId);
  return { kind: 'restored', draft: next };
}
