import type { OpenMarkerDatabase } from './identityTransition';

/** What the identity needs of the local database: its opener (for the switch marker) and the library reset. */
export interface IdentityDatabaseConnection {
  openDatabase: OpenMarkerDatabase;
  resetLocalLibraryData(): Promise<void>;
}

// seam: the local database module is built in parallel; once it lands it calls
// `connectIdentityDatabase` at start-up with its `DatabaseConnection` opener and its
// `resetLocalLibraryData`. Until then both refuse clearly instead of pretending to succeed, so a
// pending switch or reset stays pending rather than being settled without the database.
let connection: IdentityDatabaseConnection | null = null;

const notConnected = () => new Error('The local database is not connected to the device identity');

/** Connects the local database to the device identity (called once at start-up). */
export function connectIdentityDatabase(database: IdentityDatabaseConnection): void {
  connection = database;
}

/** Opens the connected local database; rejects while none is connected. */
export const openConnectedDatabase: OpenMarkerDatabase = async () => {
  if (connection === null) throw notConnected();
  return connection.openDatabase();
};

/** Deletes the local library data through the connected database; rejects while none is connected. */
export async function resetConnectedLibraryData(): Promise<void> {
  if (connection === null) throw notConnected();
  await connection.resetLocalLibraryData();
}
