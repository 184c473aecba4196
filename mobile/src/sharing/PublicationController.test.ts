import { describe, expect, it } from 'vitest';
import { sha256Hex } from '@/storage';
import { decodeShareKey } from './base64url';
import type { OwnedShare, PublicationApi, UpdateShareRequest } from './publicationApi';
import { PublicationController } from './PublicationController';
import { decryptPublicSnapshot, type PublicSnapshot, type SealedSnapshot } from './snapshotFormat';

const random = (count: number) => globalThis.crypto.getRandomValues(new Uint8Array(count));
const ownerKey = random(32);

// The backend's share rules kept in memory, with every call written down.
function memoryApi() {
  const shares = new Map<string, OwnedShare & { content?: string; preview?: unknown }>();
  const calls: string[] = [];
  let failUpload = false;
  let next = 0;
  const api: PublicationApi = {
    async list() { calls.push('list'); return [...shares.values()].map(({ content: _c, preview: _p, ...share }) => share); },
    async reserve(request) {
      calls.push('reserve');
      const id = `00000000-0000-4000-8000-00000000000${next++}`;
      shares.set(id, { id, sourceDocumentId: request.sourceDocumentId ?? null, ownerEnvelope: request.ownerEnvelope ?? null, revision: 0, status: 'reserved', expiresAt: request.expiresAt });
      return { shareId: id, shareToken: request.shareToken!, objectKey: id, expiresAt: request.expiresAt };
    },
    async upload(id, sealed) {
      calls.push('upload');
      if (failUpload) throw new Error('upload failed');
      shares.get(id)!.content = sealed;
      return { manifestHash: 'a'.repeat(64), ciphertextBytes: sealed.length };
    },
    async activate(id, _uploaded, preview) { calls.push('activate'); Object.assign(shares.get(id)!, { status: 'active', preview }); },
    async update(id, request: UpdateShareRequest) {
      calls.push('update');
      const share = shares.get(id)!;
      Object.assign(share, { content: request.ciphertext, ownerEnvelope: request.ownerEnvelope, revision: share.revision + 1, preview: request.preview });
      return { manifestHash: 'b'.repeat(64), ciphertextBytes: request.ciphertext.length, formatVersion: 1 as const, expiresAt: share.expiresAt };
    },
    async revoke(id) { calls.push('revoke'); shares.get(id)!.status = 'revoked'; },
  };
  return { api, shares, calls, failNextUploads: () => { failUpload = true; } };
}

const DOC = '11111111-1111-4111-8111-111111111111';
function setUp(body = 'Rain on the harbour wall.', updatedAt = '2026-03-01T09:00:00.000Z') {
  const backend = memoryApi();
  const state = { body, updatedAt, title: 'Arrival' };
  const snapshot = async (): Promise<PublicSnapshot> => ({
    version: 1, createdAt: state.updatedAt,
    books: [{ title: 'Harbour', documents: [{ title: state.title, markdown: state.body, updatedAt: state.updatedAt }] }],
  });
  const controller = new PublicationController({
    api: backend.api, keys: async () => [ownerKey], random, digest: (text) => sha256Hex(text),
    origin: 'https://tavrin.example.com/', previewImage: async () => undefined, snapshot,
  });
  return { backend, state, controller };
}
const readShare = (content: string, url: string) => decryptPublicSnapshot(JSON.parse(content) as SealedSnapshot, decodeShareKey(url.split('#')[1]));

describe('PublicationController', () => {
  it('publishes a sealed snapshot whose link opens it, then updates it under the same link', async () => {
    const { backend, state, controller } = setUp();
    await controller.publish(DOC, false);
    const [share] = await controller.list();
    expect(share.status).toBe('active');
    expect(share.url).toMatch(/^https:\/\/tavrin\.example\.com\/share\/[A-Za-z0-9_-]{43}#[A-Za-z0-9_-]{43}$/);
    const stored = backend.shares.get(share.id)!;
    expect(stored.content).not.toContain('harbour');
    expect(stored.ownerEnvelope).not.toContain('Arrival');
    expect(stored.preview).toBeNull();
    expect(readShare(stored.content!, share.url!).books[0].documents[0].markdown).toBe('Rain on the harbour wall.');

    state.body = 'Rain, then sun.';
    state.updatedAt = '2026-03-02T09:00:00.000Z';
    await controller.publish(DOC, false);
    const [again] = await controller.list();
    expect(again.id).toBe(share.id);
    expect(again.url).toBe(share.url);
    expect(readShare(backend.shares.get(share.id)!.content!, share.url!).books[0].documents[0].markdown).toBe('Rain, then sun.');
  });

  it('sends nothing for an unchanged document, and never replaces a publication with an older copy', async () => {
    const { backend, state, controller } = setUp();
    await controller.publish(DOC, false);
    backend.calls.length = 0;
    await controller.reconcile(true, () => false);
    expect(backend.calls).not.toContain('update');
    state.body = 'An older text from another device.';
    state.updatedAt = '2026-02-01T09:00:00.000Z';
    await controller.reconcile(true, () => false);
    expect(backend.calls).not.toContain('update');
  });

  it('turning the preview on sends a preview with the title cut to 200 characters', async () => {
    const { backend, state, controller } = setUp();
    state.title = 'T'.repeat(250);
    await controller.publish(DOC, true);
    const [share] = await controller.list();
    expect(backend.shares.get(share.id)!.preview).toEqual({ title: 'T'.repeat(200) });
  });

  it('revokes the reservation when the upload fails, and makes a new share after a revoke', async () => {
    const { backend, controller } = setUp();
    backend.failNextUploads();
    await expect(controller.publish(DOC, false)).rejects.toThrow('upload failed');
    expect([...backend.shares.values()].map((share) => share.status)).toEqual(['revoked']);

    const working = setUp();
    await working.controller.publish(DOC, false);
    const [first] = await working.controller.list();
    await working.controller.revoke(first.id);
    await working.controller.publish(DOC, false);
    const statuses = (await working.controller.list()).map((share) => share.status);
    expect(statuses).toEqual(['revoked', 'active']);
  });

  it('refuses a snapshot over 850,000 bytes before any backend call but the listing', async () => {
    const { backend, controller } = setUp('x'.repeat(850_000));
    await expect(controller.publish(DOC, false)).rejects.toThrow('PUBLIC_TOO_LARGE');
    expect(backend.calls).toEqual(['list']);
  });

  it('revokes the share of a trashed document on reconcile, asking about the trash only when there are shares', async () => {
    const { controller } = setUp();
    const asked: string[] = [];
    await controller.reconcile(true, (share) => {
      asked.push(share.id);
      return false;
    });
    expect(asked).toEqual([]);
    await controller.publish(DOC, false);
    await controller.reconcile(true, async (share) => share.descriptor?.documentId === DOC);
    expect((await controller.list())[0].status).toBe('revoked');
  });

  it('a share whose envelope does not open here lists without link and cannot be updated', async () => {
    const { backend, controller } = setUp();
    await controller.publish(DOC, false);
    const stranger = new PublicationController({
      api: backend.api, keys: async () => [random(32)], random, digest: (text) => sha256Hex(text),
      origin: 'https://tavrin.example.com', previewImage: async () => undefined, snapshot: async () => { throw new Error('unused'); },
    });
    const [share] = await stranger.list();
    expect(share.url).toBeUndefined();
    await expect(stranger.update(share)).rejects.toThrow('PUBLIC_KEY_UNAVAILABLE');
  });
});
