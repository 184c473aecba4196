import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { sha256Hex } from '@/storage/randomness';
import type { RemoteAncestor, SyncEntity } from '../../providerContract';
import {
  ICLOUD_ANCESTORS, ICLOUD_INLINE_BYTES, envelopeAsset, joinICloudEnvelope, prepareICloudEnvelope, readICloudEnvelope, validateICloudEntity,
} from './icloudEnvelope';

const base: SyncEntity = {
  schemaVersion: 1,
  entityId: 'doc-1',
  entityType: 'documents.document/v1',
  revision: 3,
  changeId: 'change-3',
  deviceId: 'device-a',
  createdAt: '2026-03-01T09:00:00.000Z',
  updatedAt: '2026-03-01T09:05:00.123Z',
  contentHash: 'a'.repeat(64),
  payload: { bookId: 'book-1', title: 'Chapter', body: 'text', imageAttachmentIds: [] },
};

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

// An entity whose JSON text is exactly `bytes` long, padded in the document body.
function entityOfLength(bytes: number, extra: Record<string, unknown> = {}): SyncEntity {
  const probe = { ...base, payload: { ...(base.payload as object), ...extra, body: '' } };
  const padding = bytes - utf8Length(JSON.stringify(probe));
  return { ...probe, payload: { ...probe.payload, body: 'x'.repeat(padding) } };
}

// The full entity behind prepared record contents, with the versions it names, as a reader finds them.
async function readBack(prepared: { envelope: string; asset?: Uint8Array }): Promise<{ entity: SyncEntity; ancestors: RemoteAncestor[] }> {
  const { entity: projection, ancestors } = readICloudEnvelope(prepared.envelope);
  const metadata = envelopeAsset(projection);
  if (metadata === undefined) return { entity: projection, ancestors };
  return { entity: await joinICloudEnvelope(projection, metadata, prepared.asset!), ancestors };
}

describe('prepareICloudEnvelope', () => {
  it('keeps exactly 972,800 bytes inline and moves one byte more into the asset', async () => {
    const fits = entityOfLength(ICLOUD_INLINE_BYTES);
    expect(await prepareICloudEnvelope(fits, false)).toEqual({ envelope: JSON.stringify(fits) });

    const larger = entityOfLength(ICLOUD_INLINE_BYTES + 1, { editorV2: { draft: 'y'.repeat(500_000) } });
    const prepared = await prepareICloudEnvelope(larger, false);
    const text = JSON.stringify(larger);
    // Typed arrays this large are compared as text: element by element takes seconds.
    expect(new TextDecoder().decode(prepared.asset)).toBe(text);
    const projection = JSON.parse(prepared.envelope) as Record<string, unknown>;
    // The projection keeps the envelope and the body, drops the draft, and names the asset last.
    expect(Object.keys(projection)).toEqual([...Object.keys(larger), 'assetEnvelope']);
    expect(projection.payload).toEqual({ bookId: 'book-1', title: 'Chapter', body: (larger.payload as { body: string }).body, imageAttachmentIds: [] });
    expect(projection.assetEnvelope).toEqual({ version: 1, sha256: await sha256Hex(text), bytes: utf8Length(text) });
    expect(await readBack(prepared)).toEqual({ entity: larger, ancestors: [] });
  }, 30_000);

  it('keeps a small entity in its asset when forced', async () => {
    const prepared = await prepareICloudEnvelope(base, true);
    expect(prepared.asset).toBeDefined();
    expect(JSON.parse(prepared.envelope)).toMatchObject({ payload: base.payload, assetEnvelope: { version: 1 } });
    expect(await readBack(prepared)).toEqual({ entity: base, ancestors: [] });
  });

  it.each([
    ['a snapshot keeps every key but prose', 'documents.snapshot/v1', { id: 'snapshot:1', title: 'T', prose: 'p' }, { id: 'snapshot:1', title: 'T' }],
    ['a prose state keeps an empty payload', 'documents.prose-state/v1', { documentId: 'd', draft: 'p' }, {}],
    ['a prose backup keeps an empty payload', 'documents.prose-backup/v1', { documentId: 'd', draft: 'p' }, {}],
    ['a book stays whole', 'library.book/v1', { title: 'B', description: 'd' }, { title: 'B', description: 'd' }],
    ['a list payload stays whole', 'documents.document/v1', ['editorV2'], ['editorV2']],
  ])('%s', async (_, entityType, payload, projected) => {
    const prepared = await prepareICloudEnvelope({ ...base, entityType, payload }, true);
    expect(JSON.parse(prepared.envelope).payload).toEqual(projected);
  });

  it('fails when even the projection is too large', async () => {
    const huge = entityOfLength(ICLOUD_INLINE_BYTES + 10);
    await expect(prepareICloudEnvelope(huge, false)).rejects.toMatchObject({
      name: 'SyncError', code: 'object-too-large', message: 'The v1-readable iCloud projection exceeds the record limit',
    });
  });

  const json = fc.jsonValue({ maxDepth: 3 });
  const entity = fc.record({
    schemaVersion: fc.constant(1),
    entityId: fc.string({ minLength: 1 }),
    entityType: fc.constantFrom('library.book/v1', 'documents.document/v1', 'documents.snapshot/v1', 'documents.prose-state/v1',
      'documents.prose-backup/v1', 'attachments.image/v1'),
    revision: fc.integer({ min: 1, max: 1000 }),
    changeId: fc.string({ minLength: 1 }),
    deviceId: fc.string({ minLength: 1 }),
    createdAt: fc.string({ minLength: 1 }),
    updatedAt: fc.string({ minLength: 1 }),
    contentHash: fc.string({ minLength: 1 }),
    deletedAt: fc.option(fc.string(), { nil: undefined }),
    payload: fc.oneof(
      fc.dictionary(fc.constantFrom('body', 'title', 'editorV2', 'prose', 'draft', 'bookId'), fc.oneof(json, fc.string({ maxLength: 3000 }))),
      json,
    ),
  }, { requiredKeys: ['schemaVersion', 'entityId', 'entityType', 'revision', 'changeId', 'deviceId', 'createdAt', 'updatedAt', 'contentHash'] });

  const ancestor = fc.record({
    changeId: fc.string({ minLength: 1 }), contentHash: fc.string({ minLength: 1 }), providerVersion: fc.string({ minLength: 1 }),
  }, { requiredKeys: ['changeId', 'contentHash'] });

  it('reads back every entity it splits, inline or through its asset, with the versions it names', async () => {
    const lists = fc.array(ancestor, { maxLength: ICLOUD_ANCESTORS + 3 });
    await fc.assert(fc.asyncProperty(entity, fc.integer({ min: 300, max: 4000 }), fc.boolean(), lists, async (generated, limit, force, named) => {
      const written = JSON.parse(JSON.stringify(generated)) as SyncEntity;
      let prepared;
      try {
        prepared = await prepareICloudEnvelope(written, force, limit, named);
      } catch (error) {
        // Only a projection above the limit may fail.
        expect(error).toMatchObject({ code: 'object-too-large' });
        return;
      }
      expect(utf8Length(prepared.envelope)).toBeLessThanOrEqual(limit);
      const lineage = named.length > 0 ? { ancestors: named.slice(0, ICLOUD_ANCESTORS) } : {};
      expect(prepared.asset !== undefined).toBe(force || utf8Length(JSON.stringify({ ...written, ...lineage })) > limit);
      expect(await readBack(prepared)).toEqual({ entity: written, ancestors: named.slice(0, ICLOUD_ANCESTORS) });
      // An older reader still finds the entity: the list is one more key beside the entity's own.
      if (prepared.asset === undefined) expect(validateICloudEntity(JSON.parse(prepared.envelope))).toMatchObject(written);
    }), { numRuns: 300 });
  });
});

describe('reading an asset-backed entity', () => {
  it.each([
    ['bytes of another length', (bytes: Uint8Array) => bytes.subarray(1), 'The iCloud envelope asset failed integrity validation'],
    ['bytes hashing differently', (bytes: Uint8Array) => bytes.map((byte, index) => (index === 5 ? byte ^ 1 : byte)), 'The iCloud envelope asset failed integrity validation'],
  ])('refuses %s', async (_, damage, message) => {
    const prepared = await prepareICloudEnvelope(base, true);
    const projection = validateICloudEntity(JSON.parse(prepared.envelope));
    await expect(joinICloudEnvelope(projection, envelopeAsset(projection)!, damage(prepared.asset!))).rejects.toMatchObject({
      code: 'corrupt-remote-data', message,
    });
  });

  it.each([
    ['text that is not UTF-8', new Uint8Array([0x7b, 0xff, 0x7d]), 'Invalid iCloud envelope asset JSON'],
    ['text that is not JSON', new TextEncoder().encode('{entity'), 'Invalid iCloud envelope asset JSON'],
    ['an entity without its fields', new TextEncoder().encode('{"entityId":"doc-1"}'), 'Invalid iCloud envelope asset JSON'],
    ['another change', new TextEncoder().encode(JSON.stringify({ ...base, changeId: 'change-4' })), 'The iCloud asset does not match its record'],
    ['a deletion behind a live projection', new TextEncoder().encode(JSON.stringify({ ...base, deletedAt: base.updatedAt })), 'The iCloud asset does not match its record'],
  ])('refuses %s', async (_, bytes, message) => {
    const projection = { ...base, assetEnvelope: { version: 1, sha256: await sha256Hex(bytes), bytes: bytes.length } } as SyncEntity;
    await expect(joinICloudEnvelope(projection, envelopeAsset(projection)!, bytes)).rejects.toMatchObject({ code: 'corrupt-remote-data', message });
  });

  it.each([
    [{ version: 2, sha256: 'a'.repeat(64), bytes: 1 }],
    [{ version: 1, sha256: 'A'.repeat(64), bytes: 1 }],
    [{ version: 1, sha256: 'a'.repeat(63), bytes: 1 }],
    [{ version: 1, sha256: 'a'.repeat(64), bytes: 0 }],
    [{ version: 1, sha256: 'a'.repeat(64), bytes: 1.5 }],
    [null],
  ])('refuses the asset metadata %j', (assetEnvelope) => {
    expect(() => envelopeAsset({ ...base, assetEnvelope } as SyncEntity)).toThrow('Invalid iCloud envelope asset metadata');
  });
});

describe('validateICloudEntity', () => {
  it.each([
    ['a list', [base], 'iCloud sync entity is not an object'],
    ['a revision of 0', { ...base, revision: 0 }, 'iCloud sync entity has invalid fields'],
    ['a fractional schema version', { ...base, schemaVersion: 1.5 }, 'iCloud sync entity has invalid fields'],
    ['an empty change id', { ...base, changeId: '' }, 'iCloud sync entity has invalid fields'],
    ['a null deletion time', { ...base, deletedAt: null }, 'iCloud sync entity has invalid fields'],
    ['schema version 0', { ...base, schemaVersion: 0 }, 'Invalid synchronization schema version'],
  ])('refuses %s', (_, value, message) => {
    expect(() => validateICloudEntity(value)).toThrow(message);
  });

  it('refuses a newer schema as unsupported and keeps a tombstone', () => {
    expect(() => validateICloudEntity({ ...base, schemaVersion: 2 })).toThrow(expect.objectContaining({ code: 'unsupported-version' }));
    expect(validateICloudEntity({ ...base, deletedAt: base.updatedAt })).toEqual({ ...base, deletedAt: base.updatedAt });
  });
});
