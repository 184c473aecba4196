import { type ReactNode, createContext, useContext } from 'react';
import type { DraftProseSnapshot, EditorDraftStore, EditorV2Draft, EditorV2Recovery, EditorV2RecoveryCopy } from '@/editor/drafts';
import type { BookCharacter, DocumentRecord, ManuscriptSnapshot } from '@/records';

/**
 * The content store as the editors use it: documents, editor drafts and recoveries, versions and pictures.
 * The draft operations are optional, so an editor over a store without them fails with its "unavailable" code.
 */
export interface EditorContentStore extends EditorDraftStore {
  moveDocument?(documentId: string, targetBookId: string, time?: string): Promise<void>;
  getBook?(bookId: string): Promise<{ title: string; characters?: readonly BookCharacter[] } | undefined>;
  listEditorV2Recoveries?(documentId: string): Promise<EditorV2Recovery[]>;
  saveEditorV2Draft?(
    draft: EditorV2Draft,
    expectedRevision: number | null,
    publishedDocument?: DocumentRecord,
    expectedUpdatedAt?: string,
    originalDocument?: DocumentRecord,
  ): Promise<void>;
  /** `sequence`: the editing session's count of the value, so that an older copy never replaces a newer one. */
  writeEditorV2Recovery?(recovery: EditorV2Recovery | EditorV2RecoveryCopy, sequence?: number): Promise<void>;
  /** With `through`, removes the session's copy only when it holds that sequence or an earlier one. */
  clearEditorV2Recovery?(documentId: string, sessionId: string, through?: number): Promise<void>;
  listManuscriptSnapshots?(documentId: string): Promise<ManuscriptSnapshot[]>;
  archiveManuscript?(document: DocumentRecord, snapshotId?: string, prose?: DraftProseSnapshot): Promise<unknown>;
  saveAttachment?(bytes: Uint8Array, mimeType: string): Promise<{ contentHash: string }>;
  getAttachmentContent?(contentHash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
}

const EditorContentContext = createContext<(() => Promise<EditorContentStore>) | null>(null);

/** Hands the editors below the content store that `getStore` answers (the application's, with its write feed). */
export function EditorContentProvider({ getStore, children }: { getStore: () => Promise<EditorContentStore>; children?: ReactNode }) {
  return <EditorContentContext.Provider value={getStore}>{children}</EditorContentContext.Provider>;
}

/** The content store getter of the surrounding `EditorContentProvider`. */
export function useEditorContent(): () => Promise<EditorContentStore> {
  const getStore = useContext(EditorContentContext);
  if (getStore === null) throw new Error('useEditorContent must be used inside EditorContentProvider');
  return getStore;
}

/** The content store getter of the surrounding `EditorContentProvider`, or null outside one. */
export function useOptionalEditorContent(): (() => Promise<EditorContentStore>) | null {
  return useContext(EditorContentContext);
}
