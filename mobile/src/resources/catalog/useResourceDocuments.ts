// The books and documents the catalogue refers to, with the books the writer may open right now.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { type DocumentSummary, useLocalContent } from '@/content';
import type { Book, DocumentRecord } from '@/records';
import { useSync } from '@/sync';
import type { BookAccess } from './bookAccess';

/** What `useResourceDocuments` answers. */
/** A listed document (without its body), or the asked-for one merged with its full stored record. */
export type ResourceDocument = DocumentSummary & Partial<DocumentRecord>;

export interface ResourceDocuments {
  readonly books: readonly Book[];
  readonly documents: readonly ResourceDocument[];
  /** Books that are not protected or unlocked; empty after a lock change until the next reload. */
  readonly availableBooks: readonly Book[];
  readonly loading: boolean;
  readonly error: string | null;
  retry(): void;
}

/** What `useDocumentReference` answers: the same, and the document while it exists and its book is open. */
export interface DocumentReference extends ResourceDocuments {
  readonly document?: ResourceDocument;
}

/**
 * The library's books and listed documents (`documentId`'s merged with its full record), reloaded on every
 * local write but the preference saves, on every change sync brings, and on every change of the lock state.
 */
export function useResourceDocuments(bookAccess: BookAccess, documentId?: string): ResourceDocuments {
  const sync = useSync();
  const { getRepository, subscribe } = useLocalContent();
  const [writes, setWrites] = useState(0);
  const [locks, setLocks] = useState(0);
  useEffect(() => subscribe((change) => {
    if (change.method !== 'saveUserPreferences') setWrites((value) => value + 1);
  }), [subscribe]);
  useEffect(() => bookAccess.subscribe(() => setLocks((value) => value + 1)), [bookAccess]);

  const query = useQuery({
    queryKey: ['resource-documents', sync.providerKind ?? null, sync.remoteContentRevision, writes, locks, documentId ?? null],
    enabled: sync.ready,
    meta: { persist: false },
    placeholderData: keepPreviousData,
    queryFn: async () => {
      const repository = await getRepository();
      const books = await repository.listBooks();
      let documents: ResourceDocument[] = await repository.listDocumentSummaries();
      if (documentId !== undefined && documents.some((document) => document.id === documentId)) {
        const full = await repository.getDocument(documentId);
        if (full !== undefined) documents = documents.map((document) => (document.id === documentId ? { ...document, ...full } : document));
      }
      const open = await Promise.all(books.map(async (book) => !(await bookAccess.exists(book.id)) || bookAccess.isUnlocked(book.id)));
      return { locks, books, documents, availableBooks: books.filter((_, index) => open[index]) };
    },
  });
  const data = query.data;
  return {
    books: data?.books ?? [],
    documents: data?.documents ?? [],
    // A just-locked book must never show its documents from the answer before the lock.
    availableBooks: data !== undefined && data.locks === locks ? data.availableBooks : [],
    loading: query.isPending,
    error: query.error === null ? null : query.error.message,
    retry: () => void query.refetch(),
  };
}

/** The reading data of one document, with the document while it exists and its book is available. */
export function useDocumentReference(bookAccess: BookAccess, documentId: string): DocumentReference {
  const documents = useResourceDocuments(bookAccess, documentId);
  const found = documents.documents.find((candidate) => candidate.id === documentId);
  const available = found !== undefined && documents.availableBooks.some((book) => book.id === found.bookId);
  return available ? { ...documents, document: found } : documents;
}
