// Two devices, each with its own SQLite database and the real content and sync record stores, sync through
// the Google Drive provider over one account of the Drive stand-in (real HTTP). What one writes reaches the
// other; edits made on both sides meet as a conflict copy, and no text is lost; a token that expires
// between passes is renewed and the pass goes on.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { sha256Hex } from '@/storage/randomness';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { type SyncDevice, openSyncDeviceOver, testBook, testTime } from '../../fixtures/syncDevice';
import type { GoogleDriveSyncProvider } from './GoogleDriveSyncProvider';
import { driveProviderOver } from './driveTesting';

// A 1 x 1 PNG.
const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));

let standIn: DriveStandIn;
let account = 0;
let accountId = '';
let open: SyncDevice<GoogleDriveSyncProvider>[] = [];
const tokens = new Map<SyncDevice<GoogleDriveSyncProvider>, () => string>();
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());
beforeEach(() => {
  accountId = `converging-${++account}`;
});
afterEach(() => {
  for (const device of open) device.connection.close();
  open = [];
});

async function connectedDevice(name: string): Promise<SyncDevice<GoogleDriveSyncProvider>> {
  const { provider, currentToken } = driveProviderOver(standIn, accountId);
  const device = await openSyncDeviceOver(name, provider);
  tokens.set(device, currentToken);
  open.push(device);
  return device;
}

const document = (id: string, body: string, minute: number, imageAttachmentIds: string[] = []): DocumentRecord => ({
  id, bookId: 'book-1', title: `Title of ${id}`, body, imageAttachmentIds, createdAt: testTime(0), updatedAt: testTime(minute),
});

async function edit(device: SyncDevice<GoogleDriveSyncProvider>, id: string, body: string, minute: number): Promise<void> {
  const { editorVersion: _shown, ...current } = (await device.content.getDocument(id))!;
  await device.content.saveDocument({ ...current, body, updatedAt: testTime(minute) });
}

const library = (device: SyncDevice<GoogleDriveSyncProvider>) =>
  device.database.getAllAsync('SELECT id, book_id, title, body FROM documents WHERE deleted_at IS NULL ORDER BY id');

describe('two devices syncing through Google Drive', () => {
  it('receive what the other wrote and keep both sides of concurrent edits', async () => {
    const a = await connectedDevice('device-a');
    const b = await connectedDevice('device-b');

    await a.content.saveBook(testBook('book-1', 'Harbor'));
    const image = await a.content.saveAttachment(PNG, 'image/png', testTime(1));
    await a.content.saveDocument(document('doc-1', 'The first draft.', 1));
    await a.content.saveDocument(document('doc-2', 'With a picture.', 1, [image.id]));
    expect(await a.sync()).toMatchObject({ pushed: 4, blobsPushed: 1 });

    expect(await b.sync()).toMatchObject({ pulled: 4, blobsPulled: 1, conflicts: 0 });
    expect(await b.content.getBook('book-1')).toMatchObject({ title: 'Harbor' });
    expect(await library(b)).toEqual(await library(a));
    const received = await b.content.getAttachmentContent(image.contentHash);
    expect(received?.mimeType).toBe('image/png');
    expect(await sha256Hex(received!.bytes)).toBe(await sha256Hex(PNG));

    // A's token runs out while it is away.
    standIn.expireToken(tokens.get(a)!());
    // A edits while B is away; B edits the same document before it hears of A's edit.
    await edit(a, 'doc-1', 'The first draft, as A rewrote it.', 2);
    await a.sync();
    await edit(b, 'doc-1', 'The first draft, as B rewrote it.', 3);
    expect(await b.sync()).toMatchObject({ conflicts: 1 });
    await a.sync();
    expect(await a.sync()).toMatchObject({ pulled: 0, pushed: 0, conflicts: 0 });

    const converged = await library(a);
    expect(await library(b)).toEqual(converged);
    const bodies = converged.map((row) => row.body);
    expect(bodies).toContain('The first draft, as A rewrote it.');
    expect(bodies).toContain('The first draft, as B rewrote it.');
    expect(converged.filter((row) => String(row.id).startsWith('conflict:doc-1'))).toHaveLength(1);
    expect(await a.store.listPending(10)).toEqual([]);
    expect(await b.store.listPending(10)).toEqual([]);
  }, 60_000);

  it('keep a deletion canonical against an edit, the edit surviving as its copy', async () => {
    const a = await connectedDevice('device-a');
    const b = await connectedDevice('device-b');
    await a.content.saveBook(testBook('book-1'));
    await a.content.saveDocument(document('doc-1', 'Kept words.', 1));
    await a.sync();
    await b.sync();

    await a.content.deleteDocument('doc-1', testTime(2));
    await a.sync();
    await edit(b, 'doc-1', 'Kept words, and more.', 3);
    await b.sync();
    await a.sync();

    for (const device of [a, b]) {
      const rows = await library(device);
      expect(rows.map((row) => row.body)).toEqual(['Kept words, and more.']);
      expect(String(rows[0].id)).toMatch(/^conflict:doc-1/);
    }
  }, 60_000);
});
