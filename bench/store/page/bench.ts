import type { DatabaseHandle } from '@/database';
import { createSingleWindowDatabase, createWebSharedDatabase, openLocalDatabase } from '@/database';
import { type WorkerConnection, openWorkerConnection } from '@/database/worker/workerConnection';
import { invoke, isInsideShell } from '@/shell';
import { contentWorkload } from '../content';
import { upgradeWorkload, writeVersion6Library } from '../upgrade';
import { workload, type Timings } from '../workload';

// Runs the store workload through the SQLite worker, either as the app's owner window (exclusive locking,
// large page cache) or with SQLite's defaults on the same file.
async function handle(mode: 'owner' | 'defaults'): Promise<DatabaseHandle> {
  if (mode === 'owner') return createWebSharedDatabase(() => openLocalDatabase(true));
  return createSingleWindowDatabase(await openLocalDatabase(false));
}

async function run(mode: 'owner' | 'defaults', populate: boolean): Promise<Timings> {
  const database = await handle(mode);
  const timings = await workload(database, populate);
  // The content store's figures come with the owner's, from the same file (it alone may open it then).
  return mode === 'owner' ? { ...timings, content: await contentWorkload(database) } as Timings : timings;
}

Object.assign(window, { storeBench: { run } });
document.body.dataset.ready = 'true';

// A version-6 library written into the new file, then upgraded and loaded as the app's owner window opens it.
async function upgrade() {
  const raw = await openWorkerConnection();
  await writeVersion6Library(raw);
  await raw.close();
  return upgradeWorkload({
    open: () => openLocalDatabase(true), prepares: true, handleOf: createSingleWindowDatabase, close: (connection) => (connection as WorkerConnection).close(),
  });
}

// Inside the shell the page runs by itself: the upgrade of a version-6 library on the new file, then SQLite's
// defaults on that file, then the owner.
if (isInsideShell()) {
  (async () => {
    const upgraded = await upgrade();
    const defaults = await run('defaults', true);
    const owner = await run('owner', false);
    return { 'shell, SQLite defaults': defaults, 'shell, owner window': { ...owner, upgrade: upgraded } };
  })().then(
    (timings) => invoke('bench_store_report', { timings }),
    (failure: unknown) => invoke('bench_store_report', { timings: { error: String(failure) } }),
  );
}
