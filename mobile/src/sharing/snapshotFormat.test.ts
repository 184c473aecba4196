import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeShareKey, encodeShareKey } from './base64url';
import {
  OWNER_LABEL, SNAPSHOT_LABEL, decryptPublicSnapshot, encryptPublicSnapshot, openDescriptor, publicShareUrl, sealDescriptor,
  type PublicDocument, type PublicSnapshot, type PublicationDescriptor, type SealedSnapshot,
} from './snapshotFormat';

const random = (count: number) => globalThis.crypto.getRandomValues(new Uint8Array(count));
const key = new Uint8Array(32).fill(7);
const otherKey = new Uint8Array(32).fill(9);
const snapshotOf = (document: Partial<PublicDocument> = {}, books = 1): PublicSnapshot => ({
  version: 1,
  createdAt: '2026-03-01T09:00:00.000Z',
  books: Array.from({ length: books }, () => ({ title: 'Harbour', documents: [{ title: 'Arrival', markdown: 'Rain.', ...document }] })),
});
const flip = (text: string) => encodeShareKey(decodeShareKey(text).map((byte, i) => (i === 3 ? byte ^ 1 : byte)));
const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const WEBP = 'data:image/webp;base64,UklGRg==';

describe('labels', () => {
  it('have the byte lengths the format fixes', () => {
    expect(new TextEncoder().encode(SNAPSHOT_LABEL)).toHaveLength(25);
    expect(new TextEncoder().encode(OWNER_LABEL)).toHaveLength(27);
  });
});

describe('sealing a snapshot', () => {
  it('gives fresh nonces and ciphertexts for the same snapshot, both opening with the key', () => {
    const a = encryptPublicSnapshot(snapshotOf(), key, random);
    const b = encryptPublicSnapshot(snapshotOf(), key, random);
    expect(a.nonce).not.toBe(b.nonce);
    expect(a.ciphertext).not.toBe(b.ciphertext);
    expect(a.nonce).toHaveLength(32);
    expect(decodeShareKey(a.ciphertext)).toHaveLength(new TextEncoder().encode(JSON.stringify(snapshotOf())).length + 16);
    expect(decryptPublicSnapshot(a, key)).toEqual(snapshotOf());
    expect(decryptPublicSnapshot(b, key)).toEqual(snapshotOf());
  });

  it.each([
    ['a short key', () => encryptPublicSnapshot(snapshotOf(), new Uint8Array(31), random), 'Share key must be 256 bits'],
    ['a short nonce source', () => encryptPublicSnapshot(snapshotOf(), key, (n) => new Uint8Array(n - 1)), 'Share nonce must be 192 bits'],
  ])('refuses %s', (_name, run, message) => {
    expect(run).toThrow(message);
  });

  it('keeps any text through a round trip', () => {
    fc.assert(fc.property(fc.string(), fc.string(), fc.uint8Array({ minLength: 32, maxLength: 32 }), (title, markdown, k) => {
      const snapshot = snapshotOf({ title, markdown });
      expect(decryptPublicSnapshot(encryptPublicSnapshot(snapshot, k, random), k)).toEqual(snapshot);
    }), { numRuns: 200 });
  });
});

describe('opening a snapshot', () => {
  const seal = (snapshot: unknown) => {
    const nonce = random(24);
    // Sealed without the writer's checks, as a forged share would be.
    return encryptPublicSnapshot(snapshot as PublicSnapshot, key, () => nonce);
  };
  const good = encryptPublicSnapshot(snapshotOf(), key, random);
  const cases: Array<[string, SealedSnapshot, Uint8Array, string | RegExp]> = [
    ['the wrong key', good, otherKey, /invalid tag/],
    ['altered ciphertext', { ...good, ciphertext: flip(good.ciphertext) }, key, /invalid tag/],
    ['an altered nonce', { ...good, nonce: flip(good.nonce) }, key, /invalid tag/],
    ['another algorithm', { ...good, algorithm: 'AES-GCM' as never }, key, 'Invalid public snapshot'],
    ['a 16-byte key', good, new Uint8Array(16), 'Invalid public snapshot'],
    ['version 2', seal({ ...snapshotOf(), version: 2 }), key, 'Unsupported public snapshot'],
    ['books not a list', seal({ version: 1, createdAt: '', books: {} }), key, 'Unsupported public snapshot'],
    ['101 books', seal(snapshotOf({}, 101)), key, 'Invalid public snapshot'],
    ['a document without markdown', seal(snapshotOf({ markdown: undefined })), key, 'Invalid public snapshot'],
    ['a webp asset', seal(snapshotOf({ assets: { 'image-0': WEBP } })), key, 'Invalid public image'],
    ['an asset that is no data URI', seal(snapshotOf({ assets: { 'image-0': 'https://a.example.com/x.png' } })), key, 'Invalid public image'],
    ['a link preview keyed by http', seal(snapshotOf({ linkPreviews: { 'http://a.example.com/': { url: 'https://a.example.com/', title: 'A' } } })), key, 'Invalid public link preview'],
    ['a link preview to a bare host', seal(snapshotOf({ linkPreviews: { 'https://intranet/': { url: 'https://intranet/', title: 'A' } } })), key, 'Invalid public link preview'],
    ['an oversized preview image', seal(snapshotOf({ linkPreviews: { 'https://a.example.com/': { url: 'https://a.example.com/', title: 'A', imageUri: `data:image/png;base64,${'A'.repeat(150_000)}` } } })), key, 'Invalid public link preview'],
    ['a character without alias', seal(snapshotOf({ characters: [{ id: 'm', name: 'Mina' }] as never })), key, /character/],
  ];
  it.each(cases)('refuses %s', (_name, sealed, withKey, message) => {
    expect(() => decryptPublicSnapshot(sealed, withKey)).toThrow(message);
  });

  it.each([
    ['100 books', snapshotOf({}, 100)],
    ['a webp link-preview image', snapshotOf({ linkPreviews: { 'https://a.example.com/': { url: 'https://a.example.com/', title: 'A', imageUri: WEBP } } })],
    ['png assets', snapshotOf({ assets: { 'image-0': PNG, 'portrait-m': PNG } })],
  ])('accepts %s', (_name, snapshot) => {
    expect(decryptPublicSnapshot(seal(snapshot), key)).toEqual(snapshot);
  });
});

describe('Base64url', () => {
  it.each([
    ['a 32-byte key', 32, 43],
    ['a 24-byte nonce', 24, 32],
  ])('writes %s in its fixed length without padding', (_name, bytes, length) => {
    const text = encodeShareKey(random(bytes));
    expect(text).toMatch(new RegExp(`^[A-Za-z0-9_-]{${length}}$`));
    expect(decodeShareKey(text)).toHaveLength(bytes);
  });

  it('refuses characters outside the alphabet', () => {
    expect(() => decodeShareKey('ab%c')).toThrow();
    expect(() => decodeShareKey('a b')).toThrow();
  });

  it('decodes what it encoded, for any bytes', () => {
    fc.assert(fc.property(fc.uint8Array({ maxLength: 200 }), (bytes) => {
      expect(decodeShareKey(encodeShareKey(bytes))).toEqual(bytes);
    }));
  });
});

describe('share link', () => {
  it('joins the base without its trailing slash, the encoded token and the key', () => {
    expect(publicShareUrl('https://tavrin.example.com/', 'a b', new Uint8Array(32))).toBe(`https://tavrin.example.com/share/a%20b#${'A'.repeat(43)}`);
  });
});

describe('owner envelope', () => {
  const descriptor: PublicationDescriptor = {
    previewEnabled: false, documentId: 'doc-1', token: encodeShareKey(random(32)), key: encodeShareKey(random(32)),
    title: 'Arrival', bookTitle: 'Harbour', digest: 'ab', sourceUpdatedAt: '2026-03-01T09:00:00.000Z',
  };

  it('opens with the second of two keys, and not with an unrelated key', () => {
    const envelope = sealDescriptor(descriptor, otherKey, random);
    expect(openDescriptor(envelope, [key, otherKey])).toEqual(descriptor);
    expect(openDescriptor(envelope, [key])).toBeUndefined();
    expect(openDescriptor('not json', [key])).toBeUndefined();
  });

  it.each([
    ['no document id', { ...descriptor, documentId: '' }],
    ['a short token', { ...descriptor, token: 'abc' }],
    ['a key with padding', { ...descriptor, key: `${descriptor.key.slice(0, 42)}=` }],
  ])('yields nothing for a descriptor with %s, trying no further key', (_name, broken) => {
    const envelope = sealDescriptor(broken, key, random);
    expect(openDescriptor(envelope, [key, key])).toBeUndefined();
  });

  it('is not opened by the snapshot label', () => {
    const envelope = JSON.parse(sealDescriptor(descriptor, key, random)) as { nonce: string; ciphertext: string };
    expect(() => decryptPublicSnapshot({ algorithm: 'XChaCha20-Poly1305', ...envelope }, key)).toThrow(/invalid tag/);
  });
});
