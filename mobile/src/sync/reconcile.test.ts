import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { RemoteAncestor, RemoteChange, StoredSyncRecord, SyncEntity } from './providerContract';
import { type ReconcileDecision, conflictIdSource, rebaseOnAcknowledgedChain, reconcile, remoteHeads } from './reconcile';

const entity = (more: Partial<SyncEntity> = {}): SyncEntity => ({
  schemaVersion: 1,
  entityId: 'd1',
  entityType: 'documents.document/v1',
  revision: 1,
  changeId: 'c-local',
  deviceId: 'device-a',
  createdAt: '2026-03-01T09:30:00.000Z',
  updatedAt: '2026-03-01T09:30:00.000Z',
  contentHash: 'hash-local',
  payload: { body: 'local text' },
  ...more,
});
const local = (more: Partial<SyncEntity>, state: Omit<StoredSyncRecord, 'entity'>): StoredSyncRecord => ({ entity: entity(more), ...state });
const remote = (more: Partial<SyncEntity>, providerVersion: string, baseProviderVersion?: string, ancestors?: RemoteAncestor[]): RemoteChange => ({
  entity: entity({ changeId: 'c-remote', deviceId: 'device-b', contentHash: 'hash-remote', payload: { body: 'remote text' }, ...more }),
  providerVersion,
  ...(baseProviderVersion !== undefined ? { baseProviderVersion } : {}),
  ...(ancestors !== undefined ? { ancestors } : {}),
});

const SAME = { contentHash: 'hash-local', payload: { body: 'local text' } };

describe('reconcile', () => {
  // [rule (letters: rules on what a version was written over, repeated text and derived ids), situation,
  //  local, remote, decision kind, checks on the decision]
  const cases: [number | string, string, StoredSyncRecord | undefined, RemoteChange | undefined, ReconcileDecision['kind'], Record<string, unknown>][] = [
    [1, 'neither side exists', undefined, undefined, 'noop', {}],
    [2, 'only the remote exists', undefined, remote({}, 'v2'), 'apply-remote', { remote: { providerVersion: 'v2' } }],
    [3, 'only a pending local with a base', local({}, { pending: true, baseProviderVersion: 'v1' }), undefined, 'push-local', { expectedProviderVersion: 'v1' }],
    [4, 'only a pending local without a base', local({}, { pending: true }), undefined, 'push-local', { expectedProviderVersion: undefined }],
    [5, 'only a settled local', local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), undefined, 'noop', {}],
    [6, 'same device, newer local revision, pending',
      local({ revision: 5 }, { pending: true, baseProviderVersion: 'v1' }), remote({ revision: 3, deviceId: 'device-a' }, 'v3'),
      'push-local', { expectedProviderVersion: 'v3' }],
    [7, 'same device, newer local revision, settled',
      local({ revision: 5 }, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({ revision: 3, deviceId: 'device-a' }, 'v3'), 'noop', {}],
    [8, 'settled local acknowledged at the remote version',
      local({}, { pending: false, acknowledgedProviderVersion: 'v2' }), remote(SAME, 'v2', 'v0'), 'noop', {}],
    [8, 'settled local acknowledged at a version that holds other content under its change id (a derived id stored first elsewhere)',
      local({}, { pending: false, acknowledgedProviderVersion: 'v2' }), remote({ changeId: 'c-local' }, 'v2', 'v0'), 'apply-remote', {}],
    [9, 'settled, same content, remote written over the acknowledged version',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote(SAME, 'v2', 'v1'), 'apply-remote', {}],
    [9, 'settled, same content, neither names a version',
      local({}, { pending: false }), remote(SAME, 'v2'), 'apply-remote', {}],
    [9, 'settled, same content, same change id',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({ ...SAME, changeId: 'c-local' }, 'v2', 'v0'), 'apply-remote', {}],
    [10, 'settled, same content, from another line: the version is taken, so the next push goes over it',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote(SAME, 'v2', 'v0'), 'apply-remote', {}],
    [10, 'settled, same content, without a base (a book a move rewrote)',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote(SAME, 'v2'), 'apply-remote', {}],
    [10, 'a tombstone and a live version with equal hashes are not the same content',
      local({ deletedAt: '2026-03-02T00:00:00.000Z' }, { pending: false, acknowledgedProviderVersion: 'v1' }),
      remote({ ...SAME, payload: { body: 'other' } }, 'v2', 'v0'), 'preserve-conflict', {}],
    [10, 'a settled deletion and a live version repeating its text: the cloud\'s version is taken, with no copy',
      local({ deletedAt: '2026-03-02T00:00:00.000Z' }, { pending: false, acknowledgedProviderVersion: 'v1' }), remote(SAME, 'v2', 'v0'),
      'apply-remote', {}],
    [16, 'two live versions that show the same text (their editor drafts differ): the canonical one wins, with no copy',
      local({ changeId: 'c-z', payload: { body: 'same', editorV2: { revision: 3 } } }, { pending: true, baseProviderVersion: 'v1' }),
      remote({ payload: { body: 'same', editorV2: { revision: 7 } } }, 'v2', 'v1'), 'push-local', { expectedProviderVersion: 'v2' }],
    [11, 'settled, same device, newer remote revision, even from another line',
      local({ revision: 2 }, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({ revision: 4, deviceId: 'device-a' }, 'v5', 'v3'),
      'apply-remote', {}],
    [12, 'settled, remote written over another version than the acknowledged one',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({}, 'v3', 'v2'), 'preserve-conflict', {}],
    [12, 'settled local of a newer schema',
      local({ schemaVersion: 2 }, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({ changeId: 'c-zzz' }, 'v3', 'v1'),
      'preserve-conflict', { canonicalSource: 'local' }],
    [13, 'settled, remote continues the acknowledged version', local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({}, 'v2', 'v1'), 'apply-remote', {}],
    [13, 'settled, remote names no base', local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({}, 'v2'), 'apply-remote', {}],
    [14, 'pending with the remote content',
      local({}, { pending: true, baseProviderVersion: 'v0' }), remote(SAME, 'v2', 'v1'),
      'acknowledge-identical', { entityId: 'd1', changeId: 'c-local', providerVersion: 'v2', remote: { providerVersion: 'v2' } }],
    [15, 'pending over the remote version', local({}, { pending: true, baseProviderVersion: 'v2' }), remote({}, 'v2', 'v1'), 'push-local', { expectedProviderVersion: 'v2' }],
    [16, 'pending over another version', local({}, { pending: true, baseProviderVersion: 'v1' }), remote({}, 'v2', 'v1'), 'preserve-conflict', { providerVersion: 'v2' }],
    [16, 'pending without a base against an existing remote', local({}, { pending: true }), remote({}, 'v2'), 'preserve-conflict', {}],
    ['A', 'pending change the remote version was written over (its reply was lost)',
      local({}, { pending: true, baseProviderVersion: 'v1' }), remote({}, 'v3', 'v2', [{ changeId: 'c-local', contentHash: 'hash-local' }]),
      'apply-remote', {}],
    ['A', 'pending change whose content the remote version was written over (a book a move rewrote)',
      local({ changeId: 'c-touch' }, { pending: true, baseProviderVersion: 'v1' }),
      remote({}, 'v3', 'v2', [{ changeId: 'c-other', contentHash: 'hash-local' }]), 'apply-remote', {}],
    ['A', 'settled version the remote version continues, though named over another version',
      local({}, { pending: false, acknowledgedProviderVersion: 'v1' }), remote({}, 'v3', 'v2', [{ changeId: 'c-local', contentHash: 'hash-local' }]),
      'apply-remote', {}],
    ['B', 'pending change against a remote version that only repeats the content of the local base',
      local({}, { pending: true, baseProviderVersion: 'v1' }),
      remote({ contentHash: 'hash-base' }, 'v3', 'v1', [{ changeId: 'c-base', contentHash: 'hash-base', providerVersion: 'v1' }]),
      'push-local', { expectedProviderVersion: 'v3' }],
    ['C', 'two deletions of the same text', local({ deletedAt: 'x' }, { pending: true, baseProviderVersion: 'v1' }),
      remote({ deletedAt: 'y', payload: { body: 'local text' } }, 'v2', 'v1'), 'apply-remote', {}],
    ['C', 'a pending deletion against a live version repeating its text: the deletion goes over it, with no copy',
      local({ deletedAt: 'x' }, { pending: true, baseProviderVersion: 'v1' }), remote({ payload: { body: 'local text' } }, 'v2', 'v1'),
      'push-local', { expectedProviderVersion: 'v2' }],
    ['C', 'a pending book brought back by the recovery yields to a version a writer made of the same text, with no copy',
      local({ deviceId: 'recovery:c1', changeId: 'z', payload: { title: 'T', recoveredFromBookId: 'd1' } }, { pending: true, baseProviderVersion: 'v1' }),
      remote({ changeId: 'a', payload: { title: 'T' } }, 'v2', 'v1'), 'apply-remote', {}],
    ['C', 'a pending book brought back by the recovery with text of its own loses to a writer\'s version, as a copy',
      local({ deviceId: 'recovery:c1', changeId: 'z', payload: { title: 'T, renamed', recoveredFromBookId: 'd1' } }, { pending: true, baseProviderVersion: 'v1' }),
      remote({ changeId: 'a', payload: { title: 'T' } }, 'v2', 'v1'), 'preserve-conflict', { canonicalSource: 'remote' }],
    ['D', 'one change id stored with other content first elsewhere (a derived id)',
      local({}, { pending: true, baseProviderVersion: 'v1' }), remote({ changeId: 'c-local' }, 'v2', 'v1'), 'apply-remote', {}],
  ];

  it.each(cases)('rule %s: %s', (_rule, _situation, mine, theirs, kind, fields) => {
    const decision = reconcile(mine, theirs);
    expect(decision.kind).toBe(kind);
    const { expectedProviderVersion, ...rest } = fields;
    expect(decision).toMatchObject(rest);
    if (decision.kind === 'push-local') {
      expect(decision.local).toBe(mine!.entity);
      expect(decision.expectedProviderVersion).toBe(expectedProviderVersion);
    }
  });

  // [situation, local, remote, canonical side]
  const canonical: [string, Partial<SyncEntity>, Partial<SyncEntity>, 'local' | 'remote'][] = [
    ['the higher schema wins over a greater change id', { schemaVersion: 2, changeId: 'a' }, { schemaVersion: 1, changeId: 'z' }, 'local'],
    ['the higher remote schema wins over a tombstone', { deletedAt: 'x' }, { schemaVersion: 2 }, 'remote'],
    ['a remote tombstone wins over a greater local change id', { changeId: 'z' }, { changeId: 'a', deletedAt: 'x' }, 'remote'],
    ['a local tombstone wins over a greater remote change id', { changeId: 'a', deletedAt: 'x' }, { changeId: 'z' }, 'local'],
    ['the greater change id wins', { changeId: 'b' }, { changeId: 'a' }, 'local'],
    ['the smaller local change id loses', { changeId: 'a' }, { changeId: 'b' }, 'remote'],
  ];

  it.each(canonical)('conflict copy: %s', (_situation, mine, theirs, side) => {
    const theirChange = remote({ ...theirs, contentHash: 'other' }, 'v2', 'v1');
    const decision = reconcile(local(mine, { pending: true, baseProviderVersion: 'v0' }), theirChange);
    if (decision.kind !== 'preserve-conflict') throw new Error(`expected a conflict, got ${decision.kind}`);
    const loser = side === 'local' ? theirChange.entity : entity(mine);
    expect(decision.canonicalSource).toBe(side);
    expect(decision.conflict).toEqual(loser);
    expect(decision.conflictSeed).toBe(`d1:${loser.changeId}`);
    expect(decision.providerVersion).toBe('v2');
  });
});

describe('remoteHeads', () => {
  const change = (entityId: string, providerVersion: string, baseProviderVersion?: string): RemoteChange => ({
    ...remote({ entityId }, providerVersion, baseProviderVersion),
  });
  const versions = (changes: RemoteChange[]) => remoteHeads(changes).map((head) => `${head.entity.entityId}@${head.providerVersion}`);

  it.each<[string, RemoteChange[], string[]]>([
    ['a chain yields its tip', [change('d1', 'A'), change('d1', 'B', 'A')], ['d1@B']],
    ['two writers over one version yield both', [change('d1', 'A'), change('d1', 'B', 'A'), change('d1', 'C', 'A')], ['d1@B', 'd1@C']],
    ['versions without bases yield the last', [change('d1', 'A'), change('d1', 'B')], ['d1@B']],
    ['a repeated version counts once', [change('d1', 'A'), change('d1', 'A')], ['d1@A']],
    [
      'entities keep the order of their first appearance',
      [change('d2', 'A'), change('d1', 'B'), change('d2', 'C', 'A'), change('d3', 'D')],
      ['d2@C', 'd1@B', 'd3@D'],
    ],
  ])('%s', (_name, changes, expected) => {
    expect(versions(changes)).toEqual(expected);
  });

  it('rebases a head whose chain in the page reaches the acknowledged version, so it applies as a continuation', () => {
    const page = [change('d1', 'B', 'A'), change('d1', 'C', 'B')];
    const settled = local({}, { pending: false, acknowledgedProviderVersion: 'A' });
    const [head] = remoteHeads(page);
    const rebased = rebaseOnAcknowledgedChain(settled, head, page);
    expect(rebased.baseProviderVersion).toBe('A');
    expect(reconcile(settled, rebased).kind).toBe('apply-remote');
    expect(reconcile(settled, head).kind).toBe('preserve-conflict');
  });

  it('leaves heads alone for pending records, broken chains and cycles', () => {
    const cyclic = [change('d1', 'B', 'C'), change('d1', 'C', 'B')];
    const settled = local({}, { pending: false, acknowledgedProviderVersion: 'A' });
    expect(rebaseOnAcknowledgedChain(settled, cyclic[0], cyclic)).toBe(cyclic[0]);
    const broken = [change('d1', 'C', 'B')];
    expect(rebaseOnAcknowledgedChain(settled, broken[0], broken)).toBe(broken[0]);
    const pending = local({}, { pending: true, acknowledgedProviderVersion: 'A' });
    const page = [change('d1', 'B', 'A'), change('d1', 'C', 'B')];
    expect(rebaseOnAcknowledgedChain(pending, page[1], page)).toBe(page[1]);
  });
});

describe('conflict ids', () => {
  it('are "conflict:" and the seed as a URI component', () => {
    expect(conflictIdSource.fromSeed('d1:c7')).toBe('conflict:d1%3Ac7');
    expect(conflictIdSource.fromSeed("a-z_A.Z!~*'()0 9/é")).toBe("conflict:a-z_A.Z!~*'()0%209%2F%C3%A9");
  });

  it('decode back to their seed, so distinct seeds never share a copy', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme' }), (seed) => {
        const id = conflictIdSource.fromSeed(seed);
        expect(id.startsWith('conflict:')).toBe(true);
        expect(decodeURIComponent(id.slice('conflict:'.length))).toBe(seed);
      }),
    );
  });
});
