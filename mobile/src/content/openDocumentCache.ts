import type { DocumentRecord } from '@/records';

/** Default text budget of the open-document cache: 8 MiB. */
export const OPEN_DOCUMENT_BUDGET = 8_388_608;

/** The most documents the open-document cache holds at once. */
export const OPEN_DOCUMENT_LIMIT = 12;

interface CacheEntry {
  readonly version: string;
  readonly document: DocumentRecord;
  readonly cost: number;
}

/**
 * What a cached document is charged: twice its text in UTF-16 code units (body, title, the JSON of its
 * manuscript or of {}, the joined image ids) plus 512.
 */
export function documentCost(document: DocumentRecord): number {
  const manuscript = JSON.stringify(document.manuscript ?? {});
  const images = document.imageAttachmentIds.join('');
  return 2 * (document.body.length + document.title.length + manuscript.length + images.length) + 512;
}

/**
 * A deep copy of a document whose objects are all frozen: one cached document is handed to every caller
 * that opens it, so none of them may change what the others see.
 */
export function frozenCopy(document: DocumentRecord): DocumentRecord {
  const { manuscript, blockLengths } = document;
  return Object.freeze({
    ...document,
    imageAttachmentIds: Object.freeze([...document.imageAttachmentIds]),
    ...(blockLengths !== undefined ? { blockLengths: Object.freeze([...blockLengths]) } : {}),
    ...(manuscript !== undefined ? {
      manuscript: Object.freeze({
        ...manuscript,
        ...(manuscript.archivedNames !== undefined ? { archivedNames: Object.freeze({ ...manuscript.archivedNames }) } : {}),
      }),
    } : {}),
  });
}

/**
 * Recently opened documents keyed by id and version, least recently used dropped first, within a text
 * budget and at most 12 entries. A document that alone exceeds the budget is still kept, on its own.
 */
export class OpenDocumentCache {
  // A Map iterates in insertion order, so re-inserting an entry makes it the most recently used.
  private readonly entries = new Map<string, CacheEntry>();
  private total = 0;

  constructor(private readonly budget: number = OPEN_DOCUMENT_BUDGET) {}

  /** The cached document of this version (now the most recently used); an entry of another version is dropped. */
  get(documentId: string, version: string): DocumentRecord | undefined {
    const entry = this.entries.get(documentId);
    if (entry === undefined) return undefined;
    this.entries.delete(documentId);
    if (entry.version !== version) {
      this.total -= entry.cost;
      return undefined;
    }
    this.entries.set(documentId, entry);
    return entry.document;
  }

  /**
   * Caches a frozen copy of a document under its version, replacing any entry of the same id, and answers
   * that copy. The caller's own objects stay as they were.
   */
  set(documentId: string, version: string, given: DocumentRecord): DocumentRecord {
    this.delete(documentId);
    const document = frozenCopy(given);
    const cost = documentCost(document);
    const limit = Math.max(this.budget, cost);
    for (const [oldestId, oldest] of this.entries) {
      if (this.total + cost <= limit && this.entries.size < OPEN_DOCUMENT_LIMIT) break;
      this.entries.delete(oldestId);
      this.total -= oldest.cost;
    }
    this.entries.set(documentId, { version, document, cost });
    this.total += cost;
    return document;
  }

  /** Forgets a document. */
  delete(documentId: string): void {
    const entry = this.entries.get(documentId);
    if (entry === undefined) return;
    this.entries.delete(documentId);
    this.total -= entry.cost;
  }

  /** The cached document ids, least recently used first. */
  ids(): string[] {
    return [...this.entries.keys()];
  }

  /** The summed cost of the cached documents. */
  get totalCost(): number {
    return this.total;
  }
}

/** A load of a document that is under way, with the version it was started for. */
export interface DocumentLoad {
  readonly version: string;
  readonly promise: Promise<DocumentRecord | undefined>;
}

/** The store's open documents: the cache and the loads in flight by document id. */
export interface OpenDocuments {
  readonly cache: OpenDocumentCache;
  readonly loads: Map<string, DocumentLoad>;
}

/** A new, empty set of open documents. */
export function createOpenDocuments(budget?: number): OpenDocuments {
  return { cache: new OpenDocumentCache(budget), loads: new Map() };
}
