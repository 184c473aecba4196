// Fixtures for the tests of the editor's store operations: documents, drafts and a check that a failed
// operation left every content table as it was.
import { expect } from 'vitest';
import type { DatabaseHandle, SqlRow } from '@/database';
import type { DraftProseSnapshot, EditorV2Draft } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { hashJson } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { writeDocument } from './documentWrite';
import { T0, seedBook } from './testing';

/** The document every editor test works on. */
export const DOC = 'doc-1';
/** The book of `DOC`. */
export const BOOK = 'book-1';
/** A fixed time after T0. */
export const T1 = '2026-03-02T10:00:00.000Z';
/** A fixed time after T1. */
export const T2 = '2026-03-03T11:00:00.000Z';

/** The stored document the editor opens: "Original" in `BOOK`, updated at T0. */
export const plainDocument = (more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: DOC, bookId: BOOK, title: 'Chapter', body: 'Original', imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

/** A prose snapshot of one paragraph; `images` become image nodes with attachment sources. */
export const proseOf = (text: string, revision = 1, images: readonly string[] = []): DraftProseSnapshot => ({
  schemaVersion: 1,
  revision,
  doc: {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text }] },
      ...images.map((hash) => ({ type: 'image', attrs: { src: `attachment:${hash}`, alt: '' } })),
    ],
  },
});

/** The first draft the editor makes of `original`: published, revision 1, whose projection shows `text`. */
export async function firstDraft(original: DocumentRecord, text: string, more: Partial<EditorV2Draft> = {}): Promise<EditorV2Draft> {
  return {
    schemaVersion: 1,
    documentId: original.id,
    revision: 1,
    minReaderVersion: 2,
    minWriterVersion: 2,
    published: true,
    original,
    originalHash: await hashJson(original),
    snapshot: proseOf(text),
    document: { ...original, body: text, updatedAt: T1 },
    ...more,
  };
}

/** The draft after one more save: revision + 1, a new snapshot and a projection showing `text` at `updatedAt`. */
export function nextDraft(draft: EditorV2Draft, text: string, updatedAt: string): EditorV2Draft {
  return {
    ...draft,
    revision: draft.revision + 1,
    snapshot: proseOf(text, draft.snapshot.revision + 1),
    document: { ...(draft.document ?? draft.original), body: text, updatedAt },
  };
}

/** Writes a plain document (by default `plainDocument()`) as a library save would, and its book when missing. */
export async function seedDocument(context: ContentStoreContext, document: DocumentRecord = plainDocument()): Promise<void> {
  const book = await context.database.getFirstAsync('SELECT 1 AS found FROM books WHERE id = ?', [document.bookId]);
  if (book === undefined) await seedBook(context, document.bookId);
  await context.database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, document));
}

const CONTENT_TABLES = [
  'books', 'documents', 'document_blocks', 'document_list_metadata', 'document_attachments', 'attachments',
  'sync_records', 'editor_v2_drafts', 'editor_v2_attachment_refs', 'editor_v2_recoveries', 'editor_v2_recovery_refs',
  'manuscript_snapshots',
];

async function contentTables(database: DatabaseHandle): Promise<Record<string, SqlRow[]>> {
  const tables: Record<string, SqlRow[]> = {};
  for (const table of CONTENT_TABLES) tables[table] = await database.getAllAsync(`SELECT * FROM ${table} ORDER BY rowid`);
  return tables;
}

/** Runs an operation that must fail with exactly `message` and checks that no content table changed. */
export async function expectRefusedUnchanged(database: DatabaseHandle, operation: () => Promise<unknown>, message: string): Promise<void> {
  const before = await contentTables(database);
  await expect(operation()).rejects.toMatchObject({ message });
  expect(await contentTables(database)).toEqual(before);
}
