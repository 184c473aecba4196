import type { DocumentRecord } from '@/records';
import { type DeviceStep, type SyncedDevice, openSyncedDevice, runDeviceStep } from './syncedDevice';

// The page of one start of a program in the two-program sync test. Each start runs one step on its own
// profile and reports what it found; the test runs the steps in order, one program at a time.

// A 3 x 2 red PNG.
const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGM4oaEBQQxwFgBFdAaR8TH9JAAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));

const time = (minute: number) => new Date(Date.UTC(2026, 2, 1, 9, minute)).toISOString();

const document = (id: string, title: string, body: string, minute: number, imageAttachmentIds: string[] = []): DocumentRecord => ({
  id, bookId: 'book-1', title, body, imageAttachmentIds, createdAt: time(minute), updatedAt: time(minute),
});

async function edit(device: SyncedDevice, id: string, body: string, minute: number): Promise<void> {
  const current = await device.content.getDocument(id);
  if (!current) throw new Error(`No document ${id} to edit`);
  const { editorVersion: _shown, ...record } = current;
  await device.content.saveDocument({ ...record, body, updatedAt: time(minute) });
}

const library = (device: SyncedDevice) =>
  device.database.getAllAsync('SELECT id, book_id, title, body FROM documents WHERE deleted_at IS NULL ORDER BY id');

const books = (device: SyncedDevice) =>
  device.database.getAllAsync('SELECT id, title FROM books WHERE deleted_at IS NULL ORDER BY id');

// Shows the document's first image on the page (an image element over the bytes in the local store)
// and reports its decoded size.
async function showImage(device: SyncedDevice, documentId: string): Promise<unknown> {
  const shown = await device.content.getDocument(documentId);
  // An image attachment's id is the hash of its bytes.
  const contentHash = shown?.imageAttachmentIds[0];
  if (!contentHash) return { missing: 'reference' };
  const content = await device.content.getAttachmentContent(contentHash);
  if (!content) return { missing: 'bytes' };
  const image = new Image();
  image.src = URL.createObjectURL(new Blob([content.bytes.slice()], { type: content.mimeType }));
  window.document.body.append(image);
  await image.decode();
  return { mimeType: content.mimeType, width: image.naturalWidth, height: image.naturalHeight, bytes: content.bytes.length };
}

// Connects on the first start of each program; later starts find sync still switched on.
async function opened(step: DeviceStep, connect: boolean): Promise<{ device: SyncedDevice; status: unknown }> {
  const device = await openSyncedDevice(step.device);
  const status = connect ? await device.provider.connect() : await device.provider.getConnectionStatus();
  return { device, status: (status as { kind: string }).kind };
}

runDeviceStep({
  // A writes a book, an image and two documents, one of them showing the image, and syncs.
  async write(step) {
    const { device, status } = await opened(step, true);
    await device.content.saveBook({ id: 'book-1', title: 'Harbor', createdAt: time(0), updatedAt: time(0) });
    const image = await device.content.saveAttachment(PNG, 'image/png', time(1));
    await device.content.saveDocument(document('doc-1', 'Morning', 'The first draft.', 1));
    await device.content.saveDocument(document('doc-2', 'With a picture', 'A red square.', 1, [image.id]));
    return { status, sync: await device.sync() };
  },
  // B receives all of it, then edits the first document and is closed before it syncs again.
  async receive(step) {
    const { device, status } = await opened(step, true);
    const sync = await device.sync();
    const received = { books: await books(device), library: await library(device), image: await showImage(device, 'doc-2') };
    await edit(device, 'doc-1', 'The first draft, as B rewrote it.', 3);
    return { status, sync, ...received };
  },
  // A, while B is closed, edits the same document and syncs.
  async edit(step) {
    const { device, status } = await opened(step, false);
    await edit(device, 'doc-1', 'The first draft, as A rewrote it.', 2);
    return { status, sync: await device.sync() };
  },
  // B starts again while A is closed, writes one more document and syncs its edits.
  async reopen(step) {
    const { device, status } = await opened(step, false);
    await device.content.saveDocument(document('doc-3', 'Evening', 'Written in B.', 4));
    return { status, sync: await device.sync() };
  },
  // Either program: one more pass, then the library and what is still waiting to go out.
  async settle(step) {
    const { device, status } = await opened(step, false);
    const sync = await device.sync();
    return { status, sync, books: await books(device), library: await library(device), pending: (await device.store.listPending(100)).length };
  },
});
