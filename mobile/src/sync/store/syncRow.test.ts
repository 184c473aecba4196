import { describe, expect, it } from 'vitest';
import type { SqlRow } from '@/database';
import { SyncError } from '../errors';
import { derivedUuid } from './syncHashes';
import { decodeSyncRow } from './syncRow';

const row = (more: Partial<SqlRow> = {}): SqlRow => ({
  replica_key: 'library:a',
  entity_id: 'b1',
  entity_type: 'library.book/v1',
  schema_version: 1,
  revision: 3,
  change_id: 'c3',
  device_id: 'd',
  created_at: '2026-01-01T00:00:00.000Z',
  updated_at: '2026-01-02T00:00:00.000Z',
  content_hash: 'h',
  deleted_at: null,
  payload_json: '{"title":"A"}',
  pending: 0,
  base_provider_version: null,
  acknowledged_provider_version: null,
  ...more,
});

describe('decodeSyncRow', () => {
  it('builds the envelope and leaves absent columns out', () => {
    expect(decodeSyncRow(row({ payload_json: null }))).toEqual({
      entity: {
        schemaVersion: 1, entityId: 'b1', entityType: 'library.book/v1', revision: 3, changeId: 'c3', deviceId: 'd',
        createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-02T00:00:00.000Z', contentHash: 'h',
      },
      pending: false,
    });
    expect(decodeSyncRow(row({ deleted_at: 'T', pending: 1, base_provider_version: 'v1', acknowledged_provider_version: 'v2' })))
      .toMatchObject({ entity: { deletedAt: 'T', payload: { title: 'A' } }, pending: true, baseProviderVersion: 'v1', acknowledgedProviderVersion: 'v2' });
  });

  it.each<[string, Partial<SqlRow>, string, string]>([
    ['pending 2', { pending: 2 }, 'corrupt-remote-data', 'Stored synchronization pending state is invalid'],
    ['schema version 3', { schema_version: 3 }, 'unsupported-version', 'Synchronization data requires a newer application version'],
    ['schema version 0', { schema_version: 0 }, 'corrupt-remote-data', 'Invalid synchronization schema version'],
    ['a broken payload', { payload_json: '{"title"' }, 'corrupt-remote-data', 'Stored synchronization payload is invalid JSON'],
  ])('refuses %s', (_name, columns, code, message) => {
    const run = () => decodeSyncRow(row(columns));
    expect(run).toThrow(SyncError);
    expect(run).toThrow(expect.objectContaining({ code, message }));
  });
});

it('derives the same UUID-shaped id from a seed on every device', async () => {
  // SHA-256("abc") = ba7816bf 8f01 c|fea 4|141 40de5dae2223...
  expect(await derivedUuid('abc')).toBe('ba7816bf-8f01-5fea-a141-40de5dae2223');
});
