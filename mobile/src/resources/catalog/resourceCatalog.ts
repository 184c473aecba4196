// The catalogue text and the pure edits of its list: validation, addresses, book links, document references.
import { isRecord, isParseableTime } from '@/records/checks';
import {
  DOCUMENT_REFERENCE_MIME, DOCUMENT_REFERENCE_PREFIX, MAX_DOCUMENT_REFERENCE_LENGTH, MAX_RESOURCES, RESOURCE_KINDS,
  type Resource, type ResourceKind,
} from './resource';

const isText = (value: unknown): value is string => typeof value === 'string';
const isTextList = (value: unknown): value is string[] => Array.isArray(value) && value.every(isText);
const distinct = (list: readonly string[]) => [...new Set(list)];

/** The trimmed text as an absolute http or https address, normalized; else "Invalid resource URL". */
export function resourceUrl(text: string): string {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    throw new Error('Invalid resource URL');
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('Invalid resource URL');
  return url.href;
}

const isValidDocumentLocation = (location: string) => location.trim() !== '' && location.length <= MAX_DOCUMENT_REFERENCE_LENGTH;

// One entry with exactly the known fields; the optional ones only when present.
function parseEntry(value: unknown): Resource {
  if (!isRecord(value)) throw new Error('Invalid resource');
  const { id, title, kind, location, mimeType, notes, memo, updatedAt, createdAt, bookIds, favorite, tags, documentIds } = value;
  const valid = isText(id) && isText(title) && isText(location) && isText(mimeType) && isText(notes) && isText(updatedAt)
    && RESOURCE_KINDS.includes(kind as ResourceKind) && isTextList(bookIds) && typeof favorite === 'boolean'
    && (memo === undefined || isText(memo)) && (createdAt === undefined || isParseableTime(createdAt))
    && (tags === undefined || isTextList(tags)) && (documentIds === undefined || isTextList(documentIds));
  if (!valid) throw new Error('Invalid resource');
  return {
    id, title, kind: kind as ResourceKind, location, mimeType, notes,
    ...(memo === undefined ? {} : { memo: memo as string }),
    updatedAt,
    ...(createdAt === undefined ? {} : { createdAt: createdAt as string }),
    bookIds: [...bookIds],
    favorite,
    ...(tags === undefined ? {} : { tags: distinct(tags as string[]) }),
    ...(documentIds === undefined ? {} : { documentIds: distinct(documentIds as string[]) }),
  };
}

/** The entries of a catalogue text, validated and normalized; any fault refuses the whole catalogue. */
export function parseResourceCatalog(text: string): Resource[] {
  let catalog: unknown;
  try {
    catalog = JSON.parse(text);
  } catch {
    throw new Error('Invalid resource catalog');
  }
  if (!isRecord(catalog) || catalog.version !== 1 || !Array.isArray(catalog.resources)) throw new Error('Invalid resource catalog');
  if (catalog.resources.length > MAX_RESOURCES) throw new Error('Catalog too large');
  const ids = new Set<string>();
  return catalog.resources.map((value) => {
    const entry = parseEntry(value);
    if (ids.has(entry.id)) throw new Error('Duplicate resource ID');
    ids.add(entry.id);
    if (entry.kind === 'link') return { ...entry, location: resourceUrl(entry.location) };
    if (entry.kind === 'document' && !isValidDocumentLocation(entry.location)) throw new Error('Invalid document reference');
    return entry;
  });
}

/** The catalogue text of a list; `indent` spaces per level for a file a person may read. */
export function resourceCatalogText(resources: readonly Resource[], indent?: number): string {
  return JSON.stringify({ version: 1, resources }, null, indent);
}

/** The entry with the book attached (once) or detached. */
export function linkResource(resource: Resource, bookId: string, linked: boolean): Resource {
  const others = resource.bookIds.filter((id) => id !== bookId);
  if (!linked) return { ...resource, bookIds: others };
  return resource.bookIds.includes(bookId) ? resource : { ...resource, bookIds: [...resource.bookIds, bookId] };
}

/** A document the writer refers to from the catalogue. */
export interface ReferencedDocument {
  readonly id: string;
  readonly bookId: string;
  readonly title: string;
}

/**
 * The list with a reference to the document: an existing reference gets the document's book attached,
 * else a new entry goes first. Another entry already holding the reference's id is a collision.
 */
export function addDocumentReference(resources: readonly Resource[], document: ReferencedDocument, time: string): Resource[] {
  const existing = resources.findIndex((entry) => entry.kind === 'document' && entry.location === document.id);
  if (existing >= 0) {
    return resources.map((entry, index) => (index === existing ? { ...linkResource(entry, document.bookId, true), updatedAt: time } : entry));
  }
  const id = DOCUMENT_REFERENCE_PREFIX + document.id;
  if (resources.some((entry) => entry.id === id)) throw new Error('Resource identity collision');
  return [{
    id, title: document.title, kind: 'document', location: document.id, mimeType: DOCUMENT_REFERENCE_MIME, notes: '',
    updatedAt: time, createdAt: time, bookIds: [document.bookId], favorite: false,
  }, ...resources];
}
