import { getSyncDatabase, isDatabaseUpgrading, subscribeDatabaseUpgrade } from '@/database';
import { writeVersion2Library } from '@/database/fixtures/legacyLibrary';
import { openWorkerConnection } from '@/database/worker/workerConnection';
import { userFacingError } from '@/errors';
import { i18n } from '@/i18n';
import { initializeI18n } from '@/startup/initializeI18n';
import { invoke } from '@/shell';

// One page for every local-database test in the shell; the test tells it through a command of its own
// what to do, and the page reports what it found through another.

/** The version-2 library of the upgrade test: 3,000 documents of 10,000 characters, about 30 MB. */
const LEGACY_LIBRARY = { books: 30, documents: 3000, bodyLength: 10_000 };

// Opens the app's database as the app does, reads what earlier starts wrote, adds one row.
async function rows(): Promise<unknown> {
  const database = await getSyncDatabase();
  const version = await database.getFirstAsync('PRAGMA user_version');
  const before = await database.getAllAsync('SELECT id, title FROM books ORDER BY id');
  await database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      'INSERT INTO books (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)',
      [`start-${before.length + 1}`, 'Written in the shell', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'],
    );
  });
  const after = await database.getAllAsync('SELECT id, title FROM books ORDER BY id');
  return { version, before, after, shared: 'locks' in navigator && typeof BroadcastChannel === 'function' };
}

// Writes the file an earlier release left: the raw worker connection, no preparation.
async function writeLegacyLibrary(): Promise<unknown> {
  const connection = await openWorkerConnection();
  try {
    const started = performance.now();
    const totals = await writeVersion2Library(connection, LEGACY_LIBRARY);
    return { ...totals, milliseconds: Math.round(performance.now() - started) };
  } finally {
    await connection.close();
  }
}

// Opens the legacy file as start-up does and measures how long the upgrade takes.
async function upgradeLegacyLibrary(): Promise<unknown> {
  const seen: boolean[] = [];
  // Each step's progress is told too: what matters is that it was told upgrading, then done.
  subscribeDatabaseUpgrade((upgrading) => {
    if (seen.at(-1) !== upgrading) seen.push(upgrading);
  });
  const started = performance.now();
  const database = await getSyncDatabase();
  const milliseconds = Math.round(performance.now() - started);
  const count = async (sql: string) => Number((await database.getFirstAsync<{ n: number }>(sql))?.n);
  return {
    milliseconds,
    upgradingSeen: seen,
    upgradingAfter: isDatabaseUpgrading(),
    version: await count('SELECT user_version AS n FROM pragma_user_version'),
    documents: await count('SELECT count(*) AS n FROM documents'),
    blocks: await count("SELECT count(*) AS n FROM document_blocks WHERE id = 'legacy:' || document_id"),
    blockCharacters: await count('SELECT sum(length(content)) AS n FROM document_blocks'),
    unpurgeable: await count('SELECT count(*) AS n FROM documents WHERE deleted_at IS NOT NULL AND purge_at IS NULL'),
    trashed: await count('SELECT count(*) AS n FROM documents WHERE purge_at IS NOT NULL'),
  };
}

const MEBIBYTE = 1 << 20;

function randomBytes(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let offset = 0; offset < size; offset += 65536) crypto.getRandomValues(bytes.subarray(offset, offset + 65536));
  return bytes;
}

const described = (failure: unknown) => ({
  name: failure instanceof Error ? failure.name : typeof failure,
  message: failure instanceof Error ? failure.message : String(failure),
  code: (failure as { code?: unknown } | null)?.code ?? null,
  cause: failure instanceof Error && failure.cause instanceof Error ? failure.cause.message : null,
});

// Fills the disk under the profile until a write fails, has the test free space, and writes again in
// the same connection, without a restart.
async function fillDisk(): Promise<unknown> {
  await initializeI18n();
  await i18n.changeLanguage('en');
  const database = await getSyncDatabase();
  await database.execAsync('CREATE TABLE IF NOT EXISTS filler (id INTEGER PRIMARY KEY, data BLOB NOT NULL)');
  const write = () => database.withExclusiveTransactionAsync((transaction) =>
    transaction.runAsync('INSERT INTO filler (data) VALUES (?)', [randomBytes(MEBIBYTE)]));
  let written = 0;
  let failure: unknown = null;
  while (failure === null && written < 400) {
    try {
      await write();
      written += 1;
    } catch (error) {
      failure = error;
    }
  }
  const readWhileFull = await database.getFirstAsync<{ n: number }>('SELECT count(*) AS n FROM filler')
    .then((row) => Number(row?.n), (error: unknown) => described(error));
  const secondFailure = await write().then(() => null, (error: unknown) => described(error));
  await invoke('test_local_database_free_space');
  const afterSpace = await write().then(() => 'written', (error: unknown) => described(error));
  const rowsAfter = Number((await database.getFirstAsync<{ n: number }>('SELECT count(*) AS n FROM filler'))?.n);
  return {
    written,
    failure: failure === null ? null : described(failure),
    shown: failure === null ? null : userFacingError(failure),
    readWhileFull,
    secondFailure,
    afterSpace,
    rowsAfter,
  };
}

const MODES: Record<string, () => Promise<unknown>> = {
  rows,
  'legacy-write': writeLegacyLibrary,
  'legacy-upgrade': upgradeLegacyLibrary,
  'disk-full': fillDisk,
};

async function check(): Promise<unknown> {
  const mode = await invoke<string>('test_local_database_mode');
  const run = MODES[mode];
  if (!run) throw new Error(`Unknown mode ${mode}`);
  return run();
}

check().then(
  (results) => invoke('test_local_database_done', { results }),
  (failure: unknown) => invoke('test_local_database_done', { results: { error: String(failure) } }),
).finally(() => {
  document.getElementById('status')!.textContent = 'done';
});
