// The operations of a view over a real content store, a device copy, an in-memory IndexedDB for picked
// browser files, and the Drive stand-in over real HTTP for uploads and backups.
import 'fake-indexeddb/auto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import type { StringStore } from '@/storage';
import { standInAuthorization } from '@/sync/providers/googleDrive/driveTesting';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import type { BookAccess } from './bookAccess';
import { loadResources } from './catalogStore';
import { MAX_CATALOG_FILE_BYTES, type Resource, type ResourceFile } from './resource';
import { resourceCatalogText } from './resourceCatalog';
import { createResourceDrive } from './resourceDrive';
import { keepNewBrowserFile } from './resourceFiles';
import {
  CANCELLED, type ResourceEnvironment, addDocument, addResource, backupResources, importResources, linkResourceToBook, relinkResource,
  restoreResources, updateResource,
} from './resourceOperations';

const KEY = 'resources.library-1';
const fixture = useContentFixture();
let standIn: DriveStandIn;
let account = 0;
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());

function memoryStore(): StringStore {
  const values = new Map<string, string>();
  return { get: async (key) => values.get(key) ?? null, set: async (key, value) => void values.set(key, value), remove: async (key) => void values.delete(key) };
}

// Book protection as the security store answers it: protected books, and those unlocked in this page.
function bookAccess(locked: string[] = [], unlocked: string[] = []): BookAccess {
  return { subscribe: () => () => undefined, exists: async (id) => locked.includes(id) || unlocked.includes(id), isUnlocked: (id) => unlocked.includes(id) };
}

function environment(overrides: Partial<ResourceEnvironment> = {}): ResourceEnvironment & { accountId: string } {
  const accountId = `operations-${++account}`;
  return {
    accountId,
    storage: { repository: fixture().store, device: memoryStore() },
    key: KEY,
    bookAccess: bookAccess(),
    pickFile: async () => undefined,
    pickCatalogFile: async () => undefined,
    drive: createResourceDrive({ auth: standInAuthorization(standIn, accountId).auth, apiOrigin: standIn.origin }),
    now: () => T0,
    ...overrides,
  };
}

const items = (env: ResourceEnvironment) => loadResources(env.storage, KEY);
const picked = async (name: string, content: string, mimeType = 'text/plain'): Promise<ResourceFile> =>
  ({ location: await keepNewBrowserFile(new Blob([content])), name, mimeType });

async function seedDocument(id: string, bookId: string) {
  await seedBook(fixture().context, bookId);
  await fixture().store.saveDocument({ id, bookId, title: `Chapter ${id}`, body: '', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
}

describe('document references', () => {
  it('adds a reference once, then answers "existing" and attaches the second book to the same entry', async () => {
    await seedDocument('d1', 'b1');
    await seedDocument('d2', 'b2');
    const env = environment();
    expect(await addDocument(env, 'd1')).toBe('added');
    await fixture().store.moveDocument('d1', 'b2');
    expect(await addDocument(env, 'd1')).toBe('existing');
    expect(await items(env)).toEqual([expect.objectContaining({ id: 'document-ref-d1', location: 'd1', bookIds: ['b1', 'b2'] })]);
  });

  it.each<[string, string, BookAccess, string]>([
    ['a document that does not exist', 'gone', bookAccess(), 'DOCUMENT_UNAVAILABLE'],
    ['a document of a locked book', 'd1', bookAccess(['b1']), 'BOOK_LOCKED'],
  ])('refuses %s', async (_, documentId, access, message) => {
    await seedDocument('d1', 'b1');
    const env = environment({ bookAccess: access });
    await expect(addDocument(env, documentId)).rejects.toThrow(message);
    expect(await items(env)).toEqual([]);
  });

  it('adds a document of a protected book once it is unlocked', async () => {
    await seedDocument('d1', 'b1');
    expect(await addDocument(environment({ bookAccess: bookAccess([], ['b1']) }), 'd1')).toBe('added');
  });
});

describe('adding and editing entries', () => {
  it('adds a picked file under its own name, a link at its normalized address and a note, newest first', async () => {
    const file = await picked('Atlas.pdf', '%PDF', 'application/pdf');
    const env = environment({ pickFile: async () => file });
    await addResource(env, { kind: 'file', title: '  ', bookId: 'b1' });
    const linkEnv = { ...env, now: () => '2026-03-01T09:31:00.000Z' };
    await addResource(linkEnv, { kind: 'link', title: ' Maps ', address: ' HTTPS://Example.com ' });
    expect(await items(env)).toEqual([
      expect.objectContaining({ kind: 'link', title: 'Maps', location: 'https://example.com/', mimeType: 'text/plain', bookIds: [] }),
      expect.objectContaining({ kind: 'file', title: 'Atlas.pdf', location: file.location, mimeType: 'application/pdf', bookIds: ['b1'], createdAt: T0 }),
    ]);
  });

  it('uploads a picked file to Drive first when asked, so its location is the same on every device', async () => {
    const env = environment({ pickFile: async () => picked('scan.png', 'png bytes', 'image/png') });
    await addResource(env, { kind: 'file', title: 'Scan', drive: true });
    const [entry] = await items(env);
    expect(entry.location).toMatch(/^drive:/);
    const synced = JSON.parse((await fixture().store.getUserPreferences()).resourceCatalog ?? '') as { resources: Resource[] };
    expect(synced.resources[0].location).toBe(entry.location);
    expect(standIn.files(env.accountId)[0].content.toString()).toBe('png bytes');
  });

  it.each<[string, Parameters<typeof addResource>[1], string]>([
    ['a document entry', { kind: 'document', title: 'Chapter' }, 'Use document reference registration'],
    ['a note without a title', { kind: 'note', title: '   ' }, 'Title required'],
    ['a link to a local file', { kind: 'link', title: 'x', address: 'file:///etc/hosts' }, 'Invalid resource URL'],
  ])('refuses %s and writes nothing', async (_, resource, message) => {
    const env = environment();
    await expect(addResource(env, resource)).rejects.toThrow(message);
    expect(await items(env)).toEqual([]);
  });

  it('does nothing when the writer cancels the file choice', async () => {
    const env = environment();
    expect(await addResource(env, { kind: 'file', title: 'x' })).toBe(CANCELLED);
    expect(await relinkResource(env, 'any')).toBe(CANCELLED);
    expect(await importResources(env)).toBe(CANCELLED);
    expect(await items(env)).toEqual([]);
  });

  it('updates with the title trimmed, relinks a file and detaches a book', async () => {
    const env = environment({ pickFile: async () => picked('old.txt', 'old') });
    await addResource(env, { kind: 'file', title: 'Old', bookId: 'b1' });
    const [entry] = await items(env);
    await updateResource(env, { ...entry, title: '  New title ' });
    await expect(updateResource(env, { ...entry, title: ' ' })).rejects.toThrow('Title required');
    const replacement = await picked('new.md', '# new');
    await relinkResource({ ...env, pickFile: async () => replacement }, entry.id);
    await linkResourceToBook(env, entry, 'b1', false);
    expect(await items(env)).toEqual([expect.objectContaining({ title: 'New title', location: replacement.location, mimeType: 'text/plain', bookIds: [] })]);
  });
});

describe('importing and restoring catalogues', () => {
  const foreign = (id: string, location: string): Resource => ({
    id, title: id, kind: 'file', location, mimeType: 'application/pdf', notes: '', updatedAt: T0, bookIds: [], favorite: false,
  });

  it('restores a Drive backup with device-local locations emptied, and a second restore adds nothing', async () => {
    const env = environment();
    await backupResources(env, [foreign('from-mac', 'bookmark:AAEC'), foreign('shared', 'drive:abc')]);
    await restoreResources(env);
    await restoreResources(env);
    expect((await items(env)).map((entry) => [entry.id, entry.location])).toEqual([['from-mac', ''], ['shared', 'drive:abc']]);
  });

  it('imports a catalogue file of exactly 5 MiB and refuses one byte more, appending only new ids', async () => {
    const env = environment();
    await addResource(env, { kind: 'note', title: 'Mine' });
    const [mine] = await items(env);
    const text = resourceCatalogText([{ ...mine, title: 'Imported copy' }, foreign('new', 'browser:0f0e0d0c-0b0a-4908-8706-050403020100')]);
    const sized = (size: number) => new TextEncoder().encode(text + ' '.repeat(size - text.length));

    await expect(importResources({ ...env, pickCatalogFile: async () => sized(MAX_CATALOG_FILE_BYTES + 1) })).rejects.toThrow('Catalog too large');
    await importResources({ ...env, pickCatalogFile: async () => sized(MAX_CATALOG_FILE_BYTES) });
    expect((await items(env)).map((entry) => [entry.title, entry.location])).toEqual([['Mine', ''], ['new', '']]);
  });

  it('refuses a catalogue file with a duplicate id whole', async () => {
    const env = environment({ pickCatalogFile: async () => new TextEncoder().encode(resourceCatalogText([foreign('a', ''), foreign('a', '')])) });
    await expect(importResources(env)).rejects.toThrow('Duplicate resource ID');
    expect(await items(env)).toEqual([]);
  });
});
