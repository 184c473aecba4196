import { describe, expect, it } from 'vitest';
import { ALLOWED_IMAGE_MIME_TYPES, type Attachment, assertAttachment, attachmentPayload } from './attachment';
import {
  type DocumentRecord,
  assertDocument,
  assertManuscriptState,
  documentPayload,
  restoredDocumentPayload,
} from './document';
import { nextDocumentTimestamp } from './documentTimestamp';
import {
  type ManuscriptSnapshot,
  assertManuscriptSnapshot,
  manuscriptSnapshotPayload,
  sameManuscriptSnapshot,
} from './manuscriptSnapshot';

const HASH = 'f'.repeat(64);
const TIME = '2026-01-01T00:00:00.000Z';
const document = (more: Record<string, unknown> = {}): DocumentRecord =>
  ({ id: 'd1', bookId: 'b1', title: 'T', body: 'text', imageAttachmentIds: [HASH], createdAt: TIME, updatedAt: TIME, ...more }) as DocumentRecord;

const expectCheck = (run: () => void, message: string | undefined) => {
  if (message === undefined) expect(run).not.toThrow();
  else expect(run).toThrow(new Error(message));
};

describe('document check', () => {
  it.each<[string, Record<string, unknown>, string | undefined]>([
    ['a valid document with a manuscript', { manuscript: { manuscriptId: 'd1', stage: 2, name: 'Draft', archivedNames: { 'snapshot:1': 'One' } } }, undefined],
    ['a bad manuscript, checked first', { manuscript: { manuscriptId: ' ', stage: 0 }, id: '' }, 'Invalid manuscript state'],
    ['a blank id', { id: ' ', bookId: '' }, 'Document id is required'],
    ['a snapshot id', { id: 'snapshot:abc', bookId: '' }, 'Snapshot IDs cannot be used for editable documents'],
    ['no book', { bookId: '\t', createdAt: '' }, 'Every document must belong to a book'],
    ['no update time', { updatedAt: '', imageAttachmentIds: [HASH, HASH] }, 'Document timestamps are required'],
    ['the same image twice', { imageAttachmentIds: [HASH, HASH] }, 'Document attachment references must be unique'],
    ['image references that are not a list', { imageAttachmentIds: undefined }, 'Document attachment references must be unique'],
  ])('%s', (_, change, message) => {
    expectCheck(() => assertDocument(document(change)), message);
  });
});

describe('manuscript state check', () => {
  it.each<[string, unknown, boolean]>([
    ['a minimal state', { manuscriptId: 'm', stage: 0 }, true],
    ['a name of 100 code units', { manuscriptId: 'm', stage: 1, name: 'n'.repeat(100) }, true],
    ['a name of 101 code units', { manuscriptId: 'm', stage: 1, name: 'n'.repeat(101) }, false],
    ['a blank name', { manuscriptId: 'm', stage: 1, name: '  ' }, false],
    ['a negative stage', { manuscriptId: 'm', stage: -1 }, false],
    ['a fractional stage', { manuscriptId: 'm', stage: 1.5 }, false],
    ['an unsafe stage', { manuscriptId: 'm', stage: 2 ** 53 }, false],
    ['an empty base version', { manuscriptId: 'm', stage: 0, basedOnVersionId: '' }, false],
    ['an archived name under another id', { manuscriptId: 'm', stage: 0, archivedNames: { v1: 'One' } }, false],
    ['a blank archived name', { manuscriptId: 'm', stage: 0, archivedNames: { 'snapshot:1': ' ' } }, false],
    ['archived names as a list', { manuscriptId: 'm', stage: 0, archivedNames: [] }, false],
    ['not an object', null, false],
  ])('%s', (_, state, valid) => {
    expectCheck(() => assertManuscriptState(state), valid ? undefined : 'Invalid manuscript state');
  });
});

const snapshot = (more: Record<string, unknown> = {}): ManuscriptSnapshot =>
  ({
    prose: { schemaVersion: 1, revision: 3, doc: { type: 'doc', content: [] } },
    id: 'snapshot:1',
    documentId: 'd1',
    manuscriptId: 'd1',
    stage: 1,
    title: 'T',
    body: 'b',
    imageAttachmentIds: [HASH],
    createdAt: TIME,
    ...more,
  }) as ManuscriptSnapshot;

describe('manuscript snapshot check', () => {
  const prose = (more: Record<string, unknown>) => ({ prose: { schemaVersion: 1, revision: 0, doc: { type: 'doc', content: [] }, ...more } });
  it.each<[string, Record<string, unknown>, string | undefined]>([
    ['a valid snapshot', { name: 'v', parentVersionId: 'snapshot:0', blockLengths: [1, 0] }, undefined],
    ['no prose', { prose: undefined }, undefined],
    ['prose of another schema, before a bad stage', { ...prose({ schemaVersion: 2 }), stage: -1 }, 'Invalid manuscript snapshot'],
    ['prose with a negative revision', prose({ revision: -1 }), 'Invalid manuscript snapshot'],
    ['prose without content', prose({ doc: { type: 'doc' } }), 'Invalid manuscript snapshot'],
    ['an id without the snapshot prefix', { id: 'd1' }, 'Invalid manuscript snapshot'],
    ['an empty document id', { documentId: '' }, 'Invalid manuscript snapshot'],
    ['a name of 101 code units', { name: 'n'.repeat(101) }, 'Invalid manuscript snapshot'],
    ['an empty parent', { parentVersionId: '' }, 'Invalid manuscript snapshot'],
    ['a body that is not text', { body: 1 }, 'Invalid manuscript snapshot'],
    ['an empty image id', { imageAttachmentIds: [''] }, 'Invalid manuscript snapshot'],
    ['a repeated image', { imageAttachmentIds: [HASH, HASH] }, 'Invalid manuscript snapshot'],
    ['a fractional block length', { blockLengths: [1.5] }, 'Invalid manuscript snapshot'],
    ['a creation time that does not parse', { createdAt: 'yesterday' }, 'Invalid manuscript snapshot'],
    ['a bad stage after good fields', { stage: -1 }, 'Invalid manuscript state'],
    ['a blank manuscript id', { manuscriptId: ' ' }, 'Invalid manuscript state'],
  ])('%s', (_, change, message) => {
    expectCheck(() => assertManuscriptSnapshot(snapshot(change)), message);
  });

  it('compares only the listed fields', () => {
    const a = snapshot();
    expect(sameManuscriptSnapshot(a, { ...a, extra: 1 } as ManuscriptSnapshot)).toBe(true);
    expect(sameManuscriptSnapshot(a, { ...a, name: undefined })).toBe(true);
    expect(sameManuscriptSnapshot(a, { ...a, blockLengths: [] })).toBe(false);
    // The prose compares by its JSON text, so its key order counts.
    const reordered = { ...a, prose: { revision: 3, schemaVersion: 1, doc: { type: 'doc', content: [] } } } as ManuscriptSnapshot;
    expect(sameManuscriptSnapshot(a, reordered)).toBe(false);
  });
});

describe('attachment check', () => {
  const attachment = (more: Partial<Attachment> = {}): Attachment => ({
    id: HASH,
    contentHash: HASH,
    mimeType: 'image/png',
    byteSize: 1,
    createdAt: TIME,
    ...more,
  });
  it.each<[string, Partial<Attachment>, string | undefined]>([
    ...ALLOWED_IMAGE_MIME_TYPES.map((mimeType): [string, Partial<Attachment>, undefined] => [mimeType, { mimeType }, undefined]),
    ['an id other than the hash', { id: 'x', mimeType: 'text/plain' }, 'Attachment id must equal its content hash'],
    ['an SVG image', { mimeType: 'image/svg+xml', byteSize: 0 }, 'Unsupported image MIME type'],
    ['zero bytes', { byteSize: 0, createdAt: '' }, 'Attachment size must be positive'],
    ['a fractional size', { byteSize: 1.5 }, 'Attachment size must be positive'],
    ['no creation time', { createdAt: '' }, 'Attachment creation time is required'],
  ])('%s', (_, change, message) => {
    expectCheck(() => assertAttachment(attachment(change)), message);
  });

  it('writes its payload in hash order', () => {
    expect(JSON.stringify(attachmentPayload(attachment()))).toBe(`{"contentHash":"${HASH}","mimeType":"image/png","byteSize":1}`);
  });
});

describe('document and snapshot payloads', () => {
  const full = document({ blockLengths: [4], manuscript: { manuscriptId: 'd1', stage: 0 }, editorVersion: 2 });
  it.each([
    ['an editor save', documentPayload(full, { revision: 1 }), `{"editorV2":{"revision":1},"bookId":"b1","title":"T","body":"text","imageAttachmentIds":["${HASH}"],"blockLengths":[4],"manuscript":{"manuscriptId":"d1","stage":0}}`],
    ['a plain save', documentPayload(document()), `{"bookId":"b1","title":"T","body":"text","imageAttachmentIds":["${HASH}"]}`],
    ['a restore', restoredDocumentPayload(full), `{"bookId":"b1","title":"T","body":"text","imageAttachmentIds":["${HASH}"]}`],
    [
      'a snapshot',
      manuscriptSnapshotPayload({ createdAt: TIME, body: 'b', title: 'T', id: 'snapshot:1', stage: 1, manuscriptId: 'm', documentId: 'd1', imageAttachmentIds: [], name: 'n', parentVersionId: 'snapshot:0', blockLengths: [1], prose: { schemaVersion: 1, revision: 0, doc: { type: 'doc', content: [] } } }),
      `{"prose":{"schemaVersion":1,"revision":0,"doc":{"type":"doc","content":[]}},"id":"snapshot:1","documentId":"d1","manuscriptId":"m","stage":1,"name":"n","parentVersionId":"snapshot:0","title":"T","body":"b","imageAttachmentIds":[],"blockLengths":[1],"createdAt":"${TIME}"}`,
    ],
  ])('%s keeps its key order', (_, payload, json) => {
    expect(JSON.stringify(payload)).toBe(json);
  });
});

describe('document timestamps', () => {
  const now = Date.parse('2026-05-01T00:00:00.000Z');
  it.each([
    ['an earlier time', '2026-04-01T00:00:00.000Z', '2026-05-01T00:00:00.000Z'],
    ['the same time', '2026-05-01T00:00:00.000Z', '2026-05-01T00:00:00.001Z'],
    ['a later time', '2026-06-01T00:00:00.000Z', '2026-06-01T00:00:00.001Z'],
    ['a time that does not parse', 'soon', '2026-05-01T00:00:00.000Z'],
  ])('after %s', (_, previous, next) => {
    expect(nextDocumentTimestamp(previous, now)).toBe(next);
  });
});
