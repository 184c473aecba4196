import type { DatabaseHandle } from '@/database';
import type { ContentStoreContext } from './contentStoreContext';

/**
 * The repository every screen reads and writes the library through: each write changes the content
 * tables and writes the matching pending sync record in one transaction. Serves one replica and one device.
 */
export class SqliteContentStore {
  /** The database, replica and device every operation works with. */
  protected readonly context: ContentStoreContext;

  constructor(database: DatabaseHandle, replicaKey: string, deviceId: string) {
    this.context = { database, replicaKey, deviceId };
  }

  // ---- Library: books, documents, trash, search, bookmarks, preferences, attachments, snapshots ----

  // ---- Editor drafts, recovery copies and manuscript versions ----
}
