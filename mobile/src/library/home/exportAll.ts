import { type FileSaveResult, exportWriting } from '@/export';
import type { DocumentRecord } from '@/records';

/** Reads full documents by id. */
export interface DocumentReader {
  getDocument(documentId: string): Promise<DocumentRecord | undefined>;
}

/**
 * Exports every listed document (the home lists only open books) as one text file named `fileName`;
 * with nothing to export it fails with "nothing-to-export".
 */
export async function exportAllWriting(
  getRepository: () => Promise<DocumentReader>,
  documentIds: readonly string[],
  fileName: string,
  write: typeof exportWriting = exportWriting,
): Promise<FileSaveResult> {
  const repository = await getRepository();
  const documents = (await Promise.all(documentIds.map((id) => repository.getDocument(id)))).filter((document) => document !== undefined);
  if (documents.length === 0) throw new Error('nothing-to-export');
  return write('txt', documents, fileName);
}
