import { getSyncDatabase } from '@/database';

/**
 * True when the document exists and is not deleted.
 * seam: the content store answers this once it is built; until then the documents table is read directly.
 */
export async function documentExists(documentId: string): Promise<boolean> {
  const database = await getSyncDatabase();
  const row = await database.getFirstAsync('SELECT id FROM documents WHERE id = ? AND deleted_at IS NULL', [documentId]);
  return row !== undefined;
}
