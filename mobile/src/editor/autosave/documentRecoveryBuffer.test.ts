// @vitest-environment happy-dom
import fc from 'fast-check';
import { afterEach, describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { DocumentRecoveryBuffer, documentRecoveryBuffer } from './documentRecoveryBuffer';
import { diagnosticsStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';

const KEY = 'tavrin.diagnostics.document-recovery.doc-1';

const doc = (updatedAt: string, body = `body at ${updatedAt}`): DocumentRecord => ({
  id: 'doc-1', bookId: 'book-1', title: 'Days', body, imageAttachmentIds: [], createdAt: '2026-03-01T09:00:00.000Z', updatedAt,
});

/** The diagnostics storage with its writes recorded; `failNext` makes the next write fail as a full storage does. */
function recordedStorage() {
  const writes: string[] = [];
  let failNext = false;
  let readGate: Promise<void> = Promise.resolve();
  let openReads = () => undefined as void;
  let reading = () => undefined as void;
  const storage: StringStore = {
    async get(key) {
      reading();
      await readGate;
      return diagnosticsStorage.get(key);
    },
    remove: (key) => diagnosticsStorage.remove(key),
    async set(key, value) {
      if (failNext) {
        failNext = false;
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      writes.push(value);
      await diagnosticsStorage.set(key, value);
    },
  };
  return {
    storage,
    writes,
    failNextWrite: () => (failNext = true),
    /** Holds every read until `releaseReads`; resolves when the next read has started. */
    holdReads(): Promise<void> {
      readGate = new Promise((resolve) => (openReads = resolve));
      return new Promise((resolve) => (reading = resolve));
    },
    releaseReads: () => openReads(),
  };
}

afterEach(() => {
  localStorage.clear();
});

describe('document recovery buffer', () => {
  it('keeps the copy under its diagnostics key and reads it back', async () => {
    await documentRecoveryBuffer.write(doc('2026-03-02T10:00:00.000Z'));
    expect(JSON.parse(localStorage.getItem(KEY) ?? 'null')).toEqual(doc('2026-03-02T10:00:00.000Z'));
    expect(await documentRecoveryBuffer.read('doc-1')).toEqual(doc('2026-03-02T10:00:00.000Z'));
    expect(await documentRecoveryBuffer.read('doc-2')).toBeUndefined();
  });

  it('reads back any document it was given', async () => {
    const text = fc.string({ unit: 'grapheme' });
    const record = fc.record({
      title: text,
      body: text,
      imageAttachmentIds: fc.uniqueArray(fc.stringMatching(/^[0-9a-f]{64}$/), { maxLength: 3 }),
      updatedAt: fc.date({ min: new Date(0), max: new Date(8.64e15), noInvalidDate: true }).map((date) => date.toISOString()),
    });
    await fc.assert(
      fc.asyncProperty(record, async (fields) => {
        localStorage.clear();
        const written = { ...doc(fields.updatedAt), ...fields };
        await documentRecoveryBuffer.write(written);
        expect(await documentRecoveryBuffer.read('doc-1')).toEqual(written);
      }),
    );
  });

  it.each([
    ['text that is not JSON', '{"id":'],
    ['a copy of another document', JSON.stringify(doc('2026-03-02T10:00:00.000Z')).replace('doc-1', 'doc-2')],
    ['a copy without a time', JSON.stringify({ ...doc('x'), updatedAt: 5 })],
    ['a list', '[]'],
  ])('ignores %s', async (_name, stored) => {
    localStorage.setItem(KEY, stored);
    expect(await documentRecoveryBuffer.read('doc-1')).toBeUndefined();
  });

  it('never replaces a newer copy with an older one', async () => {
    await documentRecoveryBuffer.write(doc('2026-03-02T10:00:00.000Z', 'newer'));
    await documentRecoveryBuffer.write(doc('2026-03-02T09:00:00.000Z', 'older'));
    expect((await documentRecoveryBuffer.read('doc-1'))?.body).toBe('newer');
    await documentRecoveryBuffer.write(doc('2026-03-02T10:00:00.000Z', 'same time, later call'));
    expect((await documentRecoveryBuffer.read('doc-1'))?.body).toBe('same time, later call');
  });

  it('writes a burst of copies once, with the newest', async () => {
    const recorded = recordedStorage();
    const buffer = new DocumentRecoveryBuffer(recorded.storage);
    const writes = [1, 2, 3, 4].map((minute) => buffer.write(doc(`2026-03-02T10:0${minute}:00.000Z`)));
    await Promise.all(writes);
    // None had started, so all four share one write of the newest copy.
    expect(recorded.writes.map((value) => JSON.parse(value).updatedAt)).toEqual(['2026-03-02T10:04:00.000Z']);
    expect(new Set(writes).size).toBe(1);
    // A write queued behind a running one joins neither: it waits for its turn.
    const started = recorded.holdReads();
    const running = buffer.write(doc('2026-03-02T10:05:00.000Z'));
    await started;
    const behind = [6, 7].map((minute) => buffer.write(doc(`2026-03-02T10:0${minute}:00.000Z`)));
    recorded.releaseReads();
    await Promise.all([running, ...behind]);
    expect(behind[0]).toBe(behind[1]);
    expect(recorded.writes.map((value) => JSON.parse(value).updatedAt).slice(1)).toEqual([
      '2026-03-02T10:05:00.000Z', '2026-03-02T10:07:00.000Z',
    ]);
  });

  it('clears a copy once a save of its time or later is stored, and keeps a newer one', async () => {
    await documentRecoveryBuffer.write(doc('2026-03-02T10:00:00.000Z'));
    await documentRecoveryBuffer.clearPersisted('doc-1', '2026-03-02T09:59:59.999Z');
    expect(localStorage.getItem(KEY)).not.toBeNull();
    await documentRecoveryBuffer.clearPersisted('doc-1', '2026-03-02T10:00:00.000Z');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('drops a queued copy that a save made obsolete, but never one of later edits', async () => {
    const first = documentRecoveryBuffer.write(doc('2026-03-02T10:00:00.000Z', 'running'));
    const older = documentRecoveryBuffer.write(doc('2026-03-02T10:01:00.000Z', 'saved meanwhile'));
    const cleared = documentRecoveryBuffer.clearPersisted('doc-1', '2026-03-02T10:01:00.000Z');
    await Promise.all([first, older, cleared]);
    expect(localStorage.getItem(KEY)).toBeNull();

    const running = documentRecoveryBuffer.write(doc('2026-03-02T11:00:00.000Z', 'running'));
    const later = documentRecoveryBuffer.write(doc('2026-03-02T11:05:00.000Z', 'typed after the save'));
    await documentRecoveryBuffer.clearPersisted('doc-1', '2026-03-02T11:00:00.000Z');
    await Promise.all([running, later]);
    expect((await documentRecoveryBuffer.read('doc-1'))?.body).toBe('typed after the save');
  });

  it('goes on after a failed operation', async () => {
    const recorded = recordedStorage();
    const buffer = new DocumentRecoveryBuffer(recorded.storage);
    recorded.failNextWrite();
    const failed = buffer.write(doc('2026-03-02T10:00:00.000Z'));
    const next = buffer.write(doc('2026-03-02T09:00:00.000Z', 'after the failure'));
    await expect(failed).rejects.toThrow('quota');
    await next;
    expect((await buffer.read('doc-1'))?.body).toBe('after the failure');
  });
});
