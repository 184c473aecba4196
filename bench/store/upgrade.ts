import { SqliteContentStore } from '../../mobile/src/content/SqliteContentStore';
import type { DatabaseConnection, DatabaseHandle } from '../../mobile/src/database/databaseHandle';
import { writeVersion2Library } from '../../mobile/src/database/fixtures/legacyLibrary';
import { resetLocalLibraryData } from '../../mobile/src/database/libraryMaintenance';
import { prepareDatabase } from '../../mobile/src/database/openDatabase';
import { UPGRADE_STEPS } from '../../mobile/src/database/upgradeSteps';

/** Milliseconds of a version-6 library's upgrade and first load, with what the library held and whether all of it was found. */
export interface UpgradeTimings {
  upgrade: number;
  firstLoad: number;
  documents: number;
  characters: number;
  intact: boolean;
}

/** A library as the writer had it: 3,000 documents of 1,800 characters (5.4 million) in 30 books, at version 6. */
const SHAPE = { books: 30, documents: 3_000, bodyLength: 1_800 } as const;
const REPLICA = 'library:bench-upgrade';
const DEVICE = 'device-bench';

/** Writes the version-6 library into the empty file of `connection`: an earlier release's file, upgraded to 6 as it was. */
export async function writeVersion6Library(connection: DatabaseConnection): Promise<void> {
  await writeVersion2Library(connection, SHAPE);
  for (const step of UPGRADE_STEPS.filter((each) => each.version <= 6)) {
    await connection.execAsync(`BEGIN;\n${step.sql}\nCOMMIT;`);
  }
}

/** How the workload reaches the file holding the version-6 library. */
export interface UpgradeFile {
  /** Opens the file; with `prepares`, opening also prepares (upgrades) it, as the app's opening does. */
  open(): Promise<DatabaseConnection>;
  readonly prepares: boolean;
  handleOf(connection: DatabaseConnection): DatabaseHandle;
  close(connection: DatabaseConnection): Promise<void>;
}

/**
 * Times the upgrade of the version-6 file (opening and preparing it) and the first load of the library through
 * the content store (its books and its documents' list summaries), checks that every live document came through
 * with its whole body, and leaves the file's library empty for what runs next.
 */
export async function upgradeWorkload(file: UpgradeFile): Promise<UpgradeTimings> {
  const { open, prepares, handleOf } = file;
  const prepared = prepares;
  const started = performance.now();
  const connection = await open();
  if (!prepared) await prepareDatabase(connection);
  const upgrade = performance.now() - started;
  const store = new SqliteContentStore(handleOf(connection), REPLICA, DEVICE);
  const loading = performance.now();
  await store.listBooks();
  const summaries = await store.listDocumentSummaries();
  const firstLoad = performance.now() - loading;
  const bodies = await connection.getFirstAsync<{ documents: number; characters: number }>(
    'SELECT count(*) AS documents, sum(length(body)) AS characters FROM documents WHERE deleted_at IS NULL',
  );
  const live = SHAPE.documents - SHAPE.documents / 10;
  const intact = summaries.length === live && Number(bodies?.documents) === live && Number(bodies?.characters) === live * SHAPE.bodyLength;
  await resetLocalLibraryData(handleOf(connection));
  await file.close(connection);
  return { upgrade, firstLoad, documents: summaries.length, characters: Number(bodies?.characters ?? 0), intact };
}
