import { Node as ProseNode } from 'prosemirror-model';
import { proseSchema } from './schema';

/** A node in its stored form: type name, attributes, content, marks and (for text) the text. */
export interface StoredProseNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: StoredProseNode[];
  marks?: { type: string; attrs?: Record<string, unknown> }[];
  text?: string;
}

/** The unit in which an editor document is stored, compared and exchanged. */
export interface ProseSnapshot {
  schemaVersion: 1;
  revision: number;
  doc: StoredProseNode;
}

/** The stored form of a node, a fresh copy that shares nothing with the document. */
export function storedProse(node: ProseNode): StoredProseNode {
  return structuredClone(node.toJSON()) as StoredProseNode;
}

/** A snapshot of `doc` taken at `revision`. */
export function proseSnapshot(doc: ProseNode, revision: number): ProseSnapshot {
  return { schemaVersion: 1, revision, doc: storedDocument(doc) };
}

// Stored forms of top-level blocks: nodes never change, so a block the writer did not touch is not copied again.
const storedBlocks = new WeakMap<ProseNode, StoredProseNode>();

// Node attributes are objects without a prototype; their stored copies are plain objects.
function plainOrArray(value: object): boolean {
  const prototype: unknown = Object.getPrototypeOf(value);
  return prototype === null || prototype === Object.prototype || prototype === Array.prototype;
}

// True when `read` is `made` value for value, with keys in the same order: their JSON texts are the same.
function sameStored(made: unknown, read: unknown): boolean {
  if (made === read) return true;
  if (typeof made !== 'object' || made === null || typeof read !== 'object' || read === null) return false;
  if (Array.isArray(made) !== Array.isArray(read) || !plainOrArray(made) || !plainOrArray(read)) return false;
  const madeKeys = Object.keys(made);
  const readKeys = Object.keys(read);
  if (madeKeys.length !== readKeys.length) return false;
  for (let index = 0; index < madeKeys.length; index += 1) {
    const key = madeKeys[index];
    if (key !== readKeys[index]) return false;
    if (!sameStored((made as Record<string, unknown>)[key], (read as Record<string, unknown>)[key])) return false;
  }
  return true;
}

// The stored form of a document, the same as `storedProse` gives, from the kept forms of unchanged blocks.
// Snapshots share them, so a stored form is never changed.
function storedDocument(doc: ProseNode): StoredProseNode {
  const stored: StoredProseNode = { type: doc.type.name };
  if (Object.keys(doc.attrs).length > 0) stored.attrs = structuredClone(doc.attrs) as Record<string, unknown>;
  if (doc.content.size > 0) {
    const content: StoredProseNode[] = [];
    doc.forEach((block) => {
      let kept = storedBlocks.get(block);
      if (kept === undefined) {
        kept = storedProse(block);
        storedBlocks.set(block, kept);
      }
      content.push(kept);
    });
    stored.content = content;
  }
  if (doc.marks.length > 0) stored.marks = structuredClone(doc.marks.map((mark) => mark.toJSON())) as StoredProseNode['marks'];
  return stored;
}

/**
 * Reads a snapshot into a checked document. Checks, in this order: the revision ("INVALID_PROSE_REVISION"),
 * the schema version ("UNSUPPORTED_PROSE_SCHEMA"), the stored form (unknown types fail), the root
 * ("INVALID_PROSE_ROOT") and the whole-document check.
 */
export function readProseSnapshot(snapshot: unknown): ProseNode {
  const record = typeof snapshot === 'object' && snapshot !== null ? (snapshot as Record<string, unknown>) : {};
  const revision = record.revision;
  if (typeof revision !== 'number' || !Number.isSafeInteger(revision) || revision < 0) {
    throw new Error('INVALID_PROSE_REVISION');
  }
  if (record.schemaVersion !== 1) throw new Error('UNSUPPORTED_PROSE_SCHEMA');
  const doc = ProseNode.fromJSON(proseSchema, record.doc);
  if (doc.type !== proseSchema.topNodeType) throw new Error('INVALID_PROSE_ROOT');
  doc.check();
  return doc;
}

/**
 * Reads a snapshot as `readProseSnapshot` does, and keeps its top-level blocks as the stored forms of the
 * document's blocks where they are exactly what `storedProse` gives. Snapshots of the document then share
 * the read snapshot's objects for the blocks not changed since, as they share those of earlier snapshots,
 * so whoever holds the read snapshot tells changed blocks by identity from the first snapshot on.
 */
export function readKeptSnapshot(snapshot: unknown): ProseNode {
  const doc = readProseSnapshot(snapshot);
  const content = ((snapshot as { doc?: { content?: unknown } }).doc)?.content;
  if (!Array.isArray(content) || content.length !== doc.childCount) return doc;
  doc.forEach((block, _offset, index) => {
    const read: unknown = content[index];
    if (!storedBlocks.has(block) && sameStored(block.toJSON(), read)) storedBlocks.set(block, read as StoredProseNode);
  });
  return doc;
}
