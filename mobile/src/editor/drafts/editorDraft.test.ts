import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { assertEditorV2Draft } from './editorDraft';
import { assertEditorV2Recovery } from './editorRecovery';

const TIME = '2026-01-01T00:00:00.000Z';
const HASH = '0123456789abcdef'.repeat(4);
const doc = (id: string, more: Record<string, unknown> = {}): DocumentRecord =>
  ({ id, bookId: 'b', title: 'T', body: 'x', imageAttachmentIds: [], createdAt: TIME, updatedAt: TIME, ...more }) as DocumentRecord;
const snapshot = { schemaVersion: 1, revision: 0, doc: { type: 'doc', content: [] } };

const draft = (more: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  documentId: 'd1',
  revision: 1,
  minReaderVersion: 2,
  minWriterVersion: 2,
  original: doc('d1'),
  originalHash: HASH,
  snapshot,
  ...more,
});

const expectCheck = (run: () => void, message: string | undefined) => {
  if (message === undefined) expect(run).not.toThrow();
  else expect(run).toThrow(new Error(message));
};

describe('editor draft check', () => {
  it.each<[string, unknown, string | undefined]>([
    ['a new draft', draft(), undefined],
    ['a published draft', draft({ published: true, document: doc('d1') }), undefined],
    ['an unpublished draft with writer version 1', draft({ minWriterVersion: 1, minReaderVersion: 1 }), undefined],
    ['a conflict copy holding its source', draft({ sourceDocumentId: 'src', original: doc('src') }), undefined],
    ['the highest revision', draft({ revision: Number.MAX_SAFE_INTEGER }), undefined],
    ['not a record', [], 'UNSUPPORTED_EDITOR_V2_DRAFT'],
    ['schema version 2', draft({ schemaVersion: 2, revision: 0 }), 'UNSUPPORTED_EDITOR_V2_DRAFT'],
    ['reader version 3', draft({ minReaderVersion: 3 }), 'UNSUPPORTED_EDITOR_V2_DRAFT'],
    ['writer version missing', draft({ minWriterVersion: undefined }), 'UNSUPPORTED_EDITOR_V2_DRAFT'],
    ['an original that fails the document check', draft({ original: doc('d1', { bookId: '' }), revision: 0 }), 'Every document must belong to a book'],
    ['an original that is not a record', draft({ original: 'd1' }), 'INVALID_EDITOR_V2_DRAFT'],
    ['a document that fails the document check', draft({ document: doc('snapshot:1') }), 'Snapshot IDs cannot be used for editable documents'],
    ['a document of another id', draft({ document: doc('d2') }), 'INVALID_EDITOR_V2_DRAFT'],
    ['published false', draft({ published: false }), 'INVALID_EDITOR_V2_DRAFT'],
    ['published without a document', draft({ published: true }), 'INVALID_EDITOR_V2_DRAFT'],
    ['published with writer version 1', draft({ published: true, document: doc('d1'), minWriterVersion: 1 }), 'INVALID_EDITOR_V2_DRAFT'],
    ['an empty document id', draft({ documentId: '', original: doc('') }), 'Document id is required'],
    ['no document id', draft({ documentId: undefined, sourceDocumentId: 'd1' }), 'INVALID_EDITOR_V2_DRAFT'],
    ['a source id with the original under the document id', draft({ sourceDocumentId: 'src' }), 'INVALID_EDITOR_V2_DRAFT'],
    ['an original body that is not text', draft({ original: doc('d1', { body: null }) }), 'INVALID_EDITOR_V2_DRAFT'],
    ['revision 0', draft({ revision: 0 }), 'INVALID_EDITOR_V2_DRAFT'],
    ['a fractional revision', draft({ revision: 1.5 }), 'INVALID_EDITOR_V2_DRAFT'],
    ['a revision past 2^53 - 1', draft({ revision: 2 ** 53 }), 'INVALID_EDITOR_V2_DRAFT'],
    ['an upper-case hash', draft({ originalHash: HASH.toUpperCase() }), 'INVALID_EDITOR_V2_DRAFT'],
    ['a short hash', draft({ originalHash: HASH.slice(1) }), 'INVALID_EDITOR_V2_DRAFT'],
    ['no snapshot', draft({ snapshot: undefined }), 'INVALID_EDITOR_V2_DRAFT'],
  ])('%s', (_, value, message) => {
    expectCheck(() => assertEditorV2Draft(value), message);
  });
});

describe('editor recovery check', () => {
  const recovery = (more: Record<string, unknown> = {}) => ({
    sessionId: 'v2-1767225600000-abc',
    documentId: 'd1',
    baseRevision: 1,
    createdAt: TIME,
    snapshot,
    document: doc('d1'),
    ...more,
  });
  it.each<[string, unknown, string | undefined]>([
    ['a valid recovery', recovery(), undefined],
    ['not a record', null, 'INVALID_EDITOR_V2_RECOVERY'],
    ['an empty session id', recovery({ sessionId: '' }), 'INVALID_EDITOR_V2_RECOVERY'],
    ['a document of another id', recovery({ documentId: 'd2' }), 'INVALID_EDITOR_V2_RECOVERY'],
    ['no document', recovery({ document: undefined }), 'INVALID_EDITOR_V2_RECOVERY'],
    ['base revision 0', recovery({ baseRevision: 0 }), 'INVALID_EDITOR_V2_RECOVERY'],
    ['a creation time that is not a time', recovery({ createdAt: 'later' }), 'INVALID_EDITOR_V2_RECOVERY'],
    ['no snapshot', recovery({ snapshot: null }), 'INVALID_EDITOR_V2_RECOVERY'],
    // The document's own rules come last, with their own messages.
    ['a document without timestamps', recovery({ document: doc('d1', { createdAt: '' }) }), 'Document timestamps are required'],
  ])('%s', (_, value, message) => {
    expectCheck(() => assertEditorV2Recovery(value), message);
  });
});
