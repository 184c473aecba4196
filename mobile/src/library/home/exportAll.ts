import type { DocumentPage, DocumentQuery } from '@/content';
import { type FileSaveResult, exportWriting } from '@/export';
import type { DocumentRecord } from '@/records';

/** Lists the documents of books and reads them whole. */
export interface DocumentReader {
  listDocumentIds(query: DocumentQuery, page?: DocumentPage): Promise<string[]>;
  getDocument(documentId: string): Promise<DocumentRecord | undefined>;
}

/**
 * Exports every document of the given books (the home's open books), newest first, as one text file named
 * `fileName`; with nothing to export it fails with "nothing-to-export".
 */
export async function exportAllWriting(
  getRepository: () => Promise<DocumentReader>,
  bookIds: readonly string[],
  fileName: string,
  write: typeof exportWriting = exportWriting,
): Promise<FileSaveResult> {
  const repository = await getRepository();
  const documentIds = await repository.listDocumentIds({ bookIds });
  const documents = (await Promise.all(documentIds.map((id) => repository.getDocument(id)))).filter((document) => document !== undefined);
  if (documents.length === 0) throw new Error('nothing-to-export');
  return write('txt', documents, fileName);
}
