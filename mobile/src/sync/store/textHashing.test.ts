import { createHash } from 'node:crypto';
import fc from 'fast-check';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hashJson } from './syncHashes';
import { type HashRequest, TextHasher, WORKER_HASH_LENGTH, hashReply } from './textHashing';

// A worker as the page runs it, answering on a later task with the worker's own code on a structured
// copy of the request; `broken` makes it fail as a worker that cannot load.
function fakeWorker(broken = false) {
  const requests: HashRequest[] = [];
  class FakeWorker {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: (() => void) | null = null;
    postMessage(request: HashRequest, transfer: Transferable[] = []) {
      // Handed-over buffers leave the page at the post, as they do with a real worker.
      const received = structuredClone(request, { transfer });
      requests.push(received);
      setTimeout(() => {
        if (broken) this.onerror?.();
        else void hashReply(received).then((reply) => this.onmessage?.({ data: reply }));
      }, 0);
    }
    terminate() {}
  }
  vi.stubGlobal('Worker', FakeWorker);
  return requests;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');
const LONG = 'ü한😀'.repeat(WORKER_HASH_LENGTH / 4);

describe('hashing long texts in a worker', () => {
  it('gives the same content hash as hashing the JSON text here, for records long and short', async () => {
    const requests = fakeWorker();
    const record = fc.dictionary(
      fc.string({ unit: 'binary' }),
      fc.oneof(fc.jsonValue({ maxDepth: 3 }), fc.string({ unit: 'binary' }), fc.constant(LONG)),
    );
    await fc.assert(
      fc.asyncProperty(record, async (value) => {
        expect(await new TextHasher().hash(JSON.stringify(value))).toBe(sha256(JSON.stringify(value)));
        expect(await hashJson({ payload: value, long: LONG })).toBe(sha256(JSON.stringify({ payload: value, long: LONG })));
      }),
      { numRuns: 25 },
    );
    expect(requests.length).toBeGreaterThan(0);
    // Records go as their UTF-8, never as a string copied on the page.
    expect(requests.every((request) => 'utf8' in request ? request.utf8.length >= WORKER_HASH_LENGTH : request.text.length >= WORKER_HASH_LENGTH)).toBe(true);
    expect(requests.some((request) => 'utf8' in request)).toBe(true);
  }, 60_000);

  it('gives the digest of the text for its UTF-8 handed over, long and short', async () => {
    const requests = fakeWorker();
    const hasher = new TextHasher();
    await fc.assert(
      fc.asyncProperty(fc.string({ unit: 'binary' }), fc.boolean(), async (text, long) => {
        const whole = long ? `${text}${LONG}` : text;
        expect(await hasher.hashBytes(() => new TextEncoder().encode(whole))).toBe(sha256(whole));
      }),
      { numRuns: 30 },
    );
    expect(requests.some((request) => 'utf8' in request)).toBe(true);
  });

  it('hashes here what a worker that cannot run was given, and everything after', async () => {
    fakeWorker(true);
    const hasher = new TextHasher();
    expect(await Promise.all([hasher.hash(LONG), hasher.hash(`${LONG}!`)])).toEqual([sha256(LONG), sha256(`${LONG}!`)]);
    expect(await hasher.hash(LONG)).toBe(sha256(LONG));
    // Bytes handed to the failed worker are gone: they are made again and hashed here.
    const failing = new TextHasher();
    expect(await failing.hashBytes(() => new TextEncoder().encode(LONG))).toBe(sha256(LONG));
  });
});
