import type { DocumentRecord } from '@/records';
import { openSyncedDevice, runDeviceStep } from '../../../src/icloud_sync_shell/device/syncedDevice';

// The sync benchmark's page. Program A writes 1,000 documents of 5,000 characters (about 5 MB of text)
// into its local store, timed, then sends them; program B, on a profile of its own and the same iCloud
// account, receives them, timed. run.sh prints the receipt against the write.

const DOCUMENTS = 1000;
const CHARACTERS = 5000;
const WORDS = ['harbor', 'lantern', 'quiet', 'tide', 'morning', 'letters', 'salt', 'window', 'rope', 'gull'];

// Prose-like text of exactly `length` characters, different for every document.
function body(seed: number, length: number): string {
  let text = '';
  let state = seed + 1;
  while (text.length < length) {
    state = (state * 1103515245 + 12345) % 2147483648;
    text += `${WORDS[state % WORDS.length]}${state % 7 === 0 ? '. ' : ' '}`;
  }
  return text.slice(0, length);
}

const time = (second: number) => new Date(Date.UTC(2026, 2, 1, 9, 0, second)).toISOString();

function documents(): DocumentRecord[] {
  return Array.from({ length: DOCUMENTS }, (_, index) => ({
    id: `bench-${String(index).padStart(4, '0')}`, bookId: 'bench-book', title: `Chapter ${index + 1}`, body: body(index, CHARACTERS),
    imageAttachmentIds: [], createdAt: time(index % 60), updatedAt: time(index % 60),
  }));
}

runDeviceStep({
  async write(step) {
    const device = await openSyncedDevice(step.device);
    await device.provider.connect();
    const written = documents();
    const started = performance.now();
    await device.content.saveBook({ id: 'bench-book', title: 'Benchmark', createdAt: time(0), updatedAt: time(0) });
    for (const document of written) await device.content.saveDocument(document);
    const writeMs = performance.now() - started;
    const sending = performance.now();
    const sync = await device.sync();
    return { writeMs, sendMs: performance.now() - sending, pushed: sync.pushed, characters: written.reduce((sum, d) => sum + d.body.length, 0) };
  },
  async receive(step) {
    const device = await openSyncedDevice(step.device);
    await device.provider.connect();
    const started = performance.now();
    const sync = await device.sync();
    const receiveMs = performance.now() - started;
    const stored = await device.database.getFirstAsync<{ n: number; characters: number }>(
      "SELECT count(*) AS n, sum(length(body)) AS characters FROM documents WHERE book_id = 'bench-book'");
    return { receiveMs, pulled: sync.pulled, documents: Number(stored?.n), characters: Number(stored?.characters) };
  },
});
