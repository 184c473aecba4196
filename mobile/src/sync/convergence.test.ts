// Two devices, each with its own SQLite database and the real stores, edit, delete and restore the same
// documents in random order and sync through one in-memory cloud. Whatever happened, they must end with
// the same live library and without a word lost: a losing edit lives on as its conflict copy.
import { afterEach, describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { MemoryCloud } from './fixtures/memoryCloud';
import { type SyncDevice, openSyncDevice } from './fixtures/syncDevice';

const SEQUENCES = 200;
const STEPS = 18;
const BOOK = 'book-1';
const T0 = '2026-03-01T09:30:00.000Z';

// A small seeded generator (mulberry32): the same seed replays the same sequence.
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)] };
}

type Step = 'create' | 'edit' | 'edit' | 'edit' | 'delete' | 'restore' | 'sync' | 'sync';
const STEP_KINDS: readonly Step[] = ['create', 'edit', 'edit', 'edit', 'delete', 'restore', 'sync', 'sync'];

interface Run {
  readonly devices: readonly SyncDevice[];
  readonly tokens: string[];
  readonly trace: string[];
  /** The next write time: one second after the last, so a seed replays the same order. */
  tick(): string;
}

async function liveDocumentIds(device: SyncDevice): Promise<string[]> {
  return (await device.database.getAllAsync<{ id: string }>('SELECT id FROM documents WHERE deleted_at IS NULL ORDER BY id')).map((row) => row.id);
}

async function step(run: Run, random: ReturnType<typeof generator>, index: number): Promise<void> {
  const device = random.pick(run.devices);
  const kind = random.pick(STEP_KINDS);
  const token = `${device.name}-${index}`;
  const live = await liveDocumentIds(device);
  if (kind === 'sync') {
    run.trace.push(`${device.name} sync`);
    await device.sync();
    return;
  }
  if (kind === 'create' || (kind === 'edit' && live.length === 0)) {
    const id = `doc-${token}`;
    run.trace.push(`${device.name} create ${id}`);
    const now = run.tick();
    const document: DocumentRecord = { id, bookId: BOOK, title: 'Chapter', body: token, imageAttachmentIds: [], createdAt: now, updatedAt: now };
    await device.content.saveDocument(document);
    run.tokens.push(token);
    return;
  }
  if (kind === 'edit') {
    const id = random.pick(live);
    run.trace.push(`${device.name} edit ${id}`);
    const { editorVersion: _shown, ...document } = (await device.content.getDocument(id))!;
    await device.content.saveDocument({ ...document, body: `${document.body} ${token}`, updatedAt: run.tick() });
    run.tokens.push(token);
    return;
  }
  if (kind === 'delete') {
    if (live.length === 0) return;
    const id = random.pick(live);
    run.trace.push(`${device.name} delete ${id}`);
    await device.content.deleteDocument(id, run.tick());
    return;
  }
  const trashed = (await device.content.listTrash()).filter((item) => item.entityType === 'document' && !item.restoreBlocked);
  if (trashed.length === 0) return;
  const { id } = random.pick(trashed);
  run.trace.push(`${device.name} restore ${id}`);
  await device.content.restoreDocument(id);
}

async function pendingCount(device: SyncDevice): Promise<number> {
  return (await device.store.listPending(1000)).length;
}

// Sync both sides in turn until neither has anything pending and a whole round changed nothing.
async function settle(run: Run): Promise<void> {
  for (let round = 0; round < 8; round += 1) {
    let moved = 0;
    for (const device of run.devices) {
      const result = await device.sync();
      moved += result.pushed + result.conflicts + result.acknowledged;
    }
    const pending = (await Promise.all(run.devices.map(pendingCount))).reduce((a, b) => a + b, 0);
    if (moved === 0 && pending === 0) return;
  }
  throw new Error('The devices did not settle within 8 rounds');
}

async function libraryOf(device: SyncDevice) {
  const documents = await device.database.getAllAsync(
    'SELECT id, book_id, title, body, deleted_at IS NOT NULL AS trashed FROM documents ORDER BY id',
  );
  const records = await device.database.getAllAsync(
    'SELECT entity_id, entity_type, content_hash, deleted_at, pending FROM sync_records ORDER BY entity_id',
  );
  return { live: documents.filter((row) => Number(row.trashed) === 0), documents, records };
}

async function runSequence(seed: number, devices: readonly SyncDevice[]): Promise<number> {
  const random = generator(seed);
  let seconds = 0;
  const run: Run = { devices, tokens: [], trace: [], tick: () => new Date(Date.parse(T0) + 1000 * ++seconds).toISOString() };
  try {
    const [first] = devices;
    await first.content.saveBook({ id: BOOK, title: 'Shared book', createdAt: T0, updatedAt: T0 });
    await first.sync();
    for (const device of devices.slice(1)) await device.sync();
    for (let index = 0; index < STEPS; index += 1) await step(run, random, index);
    await settle(run);

    const [a, b] = await Promise.all(devices.map(libraryOf));
    expect(b.live).toEqual(a.live);
    expect(b.records).toEqual(a.records);
    expect(a.records.filter((row) => Number(row.pending) !== 0)).toEqual([]);
    const text = a.documents.map((row) => String(row.body)).join('\n');
    expect(run.tokens.filter((token) => !new RegExp(`(^|\\s)${token}(\\s|$)`).test(text))).toEqual([]);
    return a.documents.filter((row) => String(row.id).startsWith('conflict:')).length;
  } catch (error) {
    throw new Error(`Convergence failed for seed ${seed}: ${(error as Error).message}\nsteps: ${run.trace.join('; ')}`, { cause: error });
  }
}

describe('two devices syncing through one cloud', () => {
  let open: SyncDevice[] = [];
  afterEach(() => {
    for (const device of open) device.connection.close();
    open = [];
  });

  it(`converge without losing text over ${SEQUENCES} seeded random sequences`, async () => {
    const base = Number(process.env.TAVRIN_CONVERGENCE_SEED ?? 1);
    let conflictCopies = 0;
    for (let offset = 0; offset < SEQUENCES; offset += 1) {
      const cloud = new MemoryCloud();
      const pageSize = 1 + (offset % 7);
      open = [await openSyncDevice('device-a', cloud, { pageSize }), await openSyncDevice('device-b', cloud, { pageSize })];
      conflictCopies += await runSequence(base + offset, open);
      for (const device of open) device.connection.close();
      open = [];
    }
    // The sequences must reach the interesting paths: concurrent edits that end in conflict copies.
    expect(conflictCopies).toBeGreaterThan(SEQUENCES / 10);
  }, 120_000);
});
