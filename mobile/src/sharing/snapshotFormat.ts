// The sealed form of a public share: the plaintext snapshot, its XChaCha20-Poly1305 envelope, and the
// owner envelope in which the publisher keeps each share's token and key.
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js';
import { assertBookCharacters, type BookCharacter } from '@/records';
import { decodeShareKey, encodeShareKey, isShareKeyText } from './base64url';
import { previewUrl } from '@/editor/linkPreview/previewUrl';

/** Associated data of a sealed snapshot (25 bytes). */
export const SNAPSHOT_LABEL = 'tavrin-public-snapshot-v1';
/** Associated data of an owner envelope (27 bytes); also prefixes the derived owner key. */
export const OWNER_LABEL = 'tavrin-publication-owner-v1';
export const SNAPSHOT_ALGORITHM = 'XChaCha20-Poly1305';

const KEY_BYTES = 32;
const NONCE_BYTES = 24;
const MAX_BOOKS = 100;
const MAX_DOCUMENTS = 1000;
const MAX_ASSETS = 200;
const MAX_LINK_PREVIEWS = 5;
const MAX_PREVIEW_IMAGE = 150_000;
const ASSET_URI = /^data:image\/(jpeg|png|gif);base64,[A-Za-z0-9+/=]*$/;
const PREVIEW_IMAGE_URI = /^data:image\/(jpeg|png|gif|webp);base64,[A-Za-z0-9+/=]*$/;

export interface PublicLinkPreview {
  url: string;
  title: string;
  description?: string;
  imageUri?: string;
}

export interface PublicDocument {
  title: string;
  markdown: string;
  updatedAt?: string;
  characters?: BookCharacter[];
  assets?: Record<string, string>;
  linkPreviews?: Record<string, PublicLinkPreview>;
}

export interface PublicBook {
  title: string;
  updatedAt?: string;
  documents: PublicDocument[];
}

export interface PublicSnapshot {
  version: 1;
  createdAt: string;
  books: PublicBook[];
}

export interface SealedSnapshot {
  algorithm: typeof SNAPSHOT_ALGORITHM;
  nonce: string;
  ciphertext: string;
}

export interface PublicationDescriptor {
  previewEnabled: boolean;
  documentId: string;
  token: string;
  key: string;
  title: string;
  bookTitle: string;
  digest: string;
  sourceUpdatedAt: string;
  bookUpdatedAt?: string;
}

export type RandomBytes = (count: number) => Uint8Array;

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });
const snapshotLabel = encoder.encode(SNAPSHOT_LABEL);
const ownerLabel = encoder.encode(OWNER_LABEL);

function fail(message: string): never {
  throw new Error(message);
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function drawNonce(random: RandomBytes): Uint8Array {
  const nonce = random(NONCE_BYTES);
  if (nonce.length !== NONCE_BYTES) fail('Share nonce must be 192 bits');
  return nonce;
}

/** Seals the snapshot's JSON text with `key` under a fresh random nonce. */
export function encryptPublicSnapshot(snapshot: PublicSnapshot, key: Uint8Array, random: RandomBytes): SealedSnapshot {
  if (key.length !== KEY_BYTES) fail('Share key must be 256 bits');
  const nonce = drawNonce(random);
  const sealed = xchacha20poly1305(key, nonce, snapshotLabel).encrypt(encoder.encode(JSON.stringify(snapshot)));
  return { algorithm: SNAPSHOT_ALGORITHM, nonce: encodeShareKey(nonce), ciphertext: encodeShareKey(sealed) };
}

/** Opens and validates a sealed snapshot; a wrong key or altered bytes fail the tag check. */
export function decryptPublicSnapshot(sealed: SealedSnapshot, key: Uint8Array): PublicSnapshot {
  if (!isRecord(sealed) || sealed.algorithm !== SNAPSHOT_ALGORITHM || key.length !== KEY_BYTES) fail('Invalid public snapshot');
  if (typeof sealed.nonce !== 'string' || typeof sealed.ciphertext !== 'string') fail('Invalid public snapshot');
  const plain = xchacha20poly1305(key, decodeShareKey(sealed.nonce), snapshotLabel).decrypt(decodeShareKey(sealed.ciphertext));
  const snapshot: unknown = JSON.parse(decoder.decode(plain));
  validatePublicSnapshot(snapshot);
  return snapshot;
}

function validateLinkPreviews(previews: unknown): void {
  const invalid = () => fail('Invalid public link preview');
  if (!isRecord(previews) || Object.keys(previews).length > MAX_LINK_PREVIEWS) invalid();
  for (const [address, entry] of Object.entries(previews as Record<string, unknown>)) {
    if (previewUrl(address) === undefined || !isRecord(entry)) invalid();
    const { url, title, description, imageUri } = entry as Record<string, unknown>;
    if (typeof url !== 'string' || previewUrl(url) === undefined || typeof title !== 'string') invalid();
    if (description !== undefined && typeof description !== 'string') invalid();
    if (imageUri !== undefined
      && (typeof imageUri !== 'string' || imageUri.length > MAX_PREVIEW_IMAGE || !PREVIEW_IMAGE_URI.test(imageUri))) invalid();
  }
}

function validateAssets(assets: unknown): void {
  if (!isRecord(assets) || Object.keys(assets).length > MAX_ASSETS) fail('Invalid public image');
  for (const value of Object.values(assets as Record<string, unknown>)) {
    if (typeof value !== 'string' || !ASSET_URI.test(value)) fail('Invalid public image');
  }
}

/** The snapshot rules every reader applies after opening; throws the first broken rule. */
export function validatePublicSnapshot(snapshot: unknown): asserts snapshot is PublicSnapshot {
  if (!isRecord(snapshot) || snapshot.version !== 1 || !Array.isArray(snapshot.books)) fail('Unsupported public snapshot');
  const books = snapshot.books as unknown[];
  if (books.length > MAX_BOOKS) fail('Invalid public snapshot');
  for (const book of books) {
    if (!isRecord(book) || typeof book.title !== 'string' || !Array.isArray(book.documents) || book.documents.length > MAX_DOCUMENTS) {
      fail('Invalid public snapshot');
    }
    for (const document of book.documents as unknown[]) {
      if (!isRecord(document) || typeof document.title !== 'string' || typeof document.markdown !== 'string') fail('Invalid public snapshot');
      if (document.characters !== undefined) assertBookCharacters(document.characters);
      if (document.linkPreviews !== undefined) validateLinkPreviews(document.linkPreviews);
      if (document.assets !== undefined) validateAssets(document.assets);
    }
  }
}

/** The share link: base address without one trailing "/", "/share/", the encoded token, "#" and the key. */
export function publicShareUrl(base: string, token: string, key: Uint8Array): string {
  return `${base.replace(/\/$/, '')}/share/${encodeURIComponent(token)}#${encodeShareKey(key)}`;
}

/** The owner envelope of `descriptor`, sealed with `ownerKey`. */
export function sealDescriptor(descriptor: PublicationDescriptor, ownerKey: Uint8Array, random: RandomBytes): string {
  if (ownerKey.length !== KEY_BYTES) fail('Share key must be 256 bits');
  const nonce = drawNonce(random);
  const sealed = xchacha20poly1305(ownerKey, nonce, ownerLabel).encrypt(encoder.encode(JSON.stringify(descriptor)));
  return JSON.stringify({ nonce: encodeShareKey(nonce), ciphertext: encodeShareKey(sealed) });
}

function openWith(envelope: string, ownerKey: Uint8Array): unknown {
  const parsed: unknown = JSON.parse(envelope);
  if (!isRecord(parsed) || typeof parsed.nonce !== 'string' || typeof parsed.ciphertext !== 'string') fail('Invalid owner envelope');
  const plain = xchacha20poly1305(ownerKey, decodeShareKey(parsed.nonce), ownerLabel).decrypt(decodeShareKey(parsed.ciphertext));
  return JSON.parse(decoder.decode(plain));
}

/** The descriptor of the first owner key that opens the envelope, when it names a document and holds a well-formed token and key. */
export function openDescriptor(envelope: string, ownerKeys: readonly Uint8Array[]): PublicationDescriptor | undefined {
  for (const ownerKey of ownerKeys) {
    let descriptor: unknown;
    try {
      descriptor = openWith(envelope, ownerKey);
    } catch {
      continue;
    }
    if (!isRecord(descriptor) || !descriptor.documentId || !isShareKeyText(descriptor.key) || !isShareKeyText(descriptor.token)) {
      return undefined;
    }
    return descriptor as unknown as PublicationDescriptor;
  }
  return undefined;
}
