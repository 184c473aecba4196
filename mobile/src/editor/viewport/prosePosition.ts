import { isRecord } from '@/records/checks';
import type { StringStore } from '@/storage';

/** Which block sits at the top edge of a scrolling element, and how far into it (a fraction of its height). */
export interface ScrollAnchor {
  id: string;
  fraction: number;
}

/** Where the writer was in a document: caret, scroll offset and the scroll anchor that survives reflow. */
export interface ProsePosition {
  anchor: number;
  head: number;
  scrollTop: number;
  viewport?: ScrollAnchor;
  atBottom?: boolean;
  capturedAt?: number;
}

const safeOffset = (value: unknown) => Number.isSafeInteger(value) && (value as number) >= 0;
const finiteNonNegative = (value: unknown) => typeof value === 'number' && Number.isFinite(value) && value >= 0;

function validAnchor(value: unknown): boolean {
  return isRecord(value) && typeof value.id === 'string' && value.id.length > 0
    && typeof value.fraction === 'number' && Number.isFinite(value.fraction) && value.fraction >= -1 && value.fraction <= 1;
}

/** True exactly for the forms a stored position may take. */
export function validProsePosition(value: unknown): value is ProsePosition {
  return isRecord(value) && safeOffset(value.anchor) && safeOffset(value.head) && finiteNonNegative(value.scrollTop)
    && (value.viewport === undefined || validAnchor(value.viewport))
    && (value.atBottom === undefined || typeof value.atBottom === 'boolean')
    && (value.capturedAt === undefined || finiteNonNegative(value.capturedAt));
}

const REMEMBERED_KEYS = 128;

/** Preference key of one identity's position in one document. */
export const prosePositionKey = (identityId: string, documentId: string) => `prose-position.${JSON.stringify([identityId, documentId])}`;

/**
 * Positions per identity and document, each valid only for the document time it was stored with. Writes run
 * in call order; a write captured earlier than the latest one written for its key is dropped.
 */
export class ProsePositionStore {
  private queue: Promise<unknown> = Promise.resolve();
  private readonly latest = new Map<string, number>();

  constructor(private readonly storage: StringStore) {}

  /** The stored position when it was stored for this document time and is valid; else undefined. */
  async read(identityId: string, documentId: string, documentUpdatedAt: string): Promise<ProsePosition | undefined> {
    await this.queue.catch(() => undefined);
    const text = await this.storage.get(prosePositionKey(identityId, documentId));
    if (text === null) return undefined;
    try {
      const record: unknown = JSON.parse(text);
      if (!isRecord(record) || record.version !== 1 || record.documentId !== documentId) return undefined;
      if (record.documentUpdatedAt !== documentUpdatedAt || !validProsePosition(record.position)) return undefined;
      return record.position;
    } catch {
      return undefined;
    }
  }

  /** Queues the write of a position; an invalid one is refused with "INVALID_PROSE_POSITION". */
  write(identityId: string, documentId: string, documentUpdatedAt: string, position: ProsePosition): Promise<void> {
    if (!validProsePosition(position)) return Promise.reject(new Error('INVALID_PROSE_POSITION'));
    const key = prosePositionKey(identityId, documentId);
    const captured = position.capturedAt ?? Date.now();
    const previous = this.latest.get(key);
    if (previous !== undefined && captured < previous) return Promise.resolve();
    this.latest.delete(key);
    this.latest.set(key, captured);
    if (this.latest.size > REMEMBERED_KEYS) this.latest.delete(this.latest.keys().next().value as string);
    const record = JSON.stringify({ version: 1, documentId, documentUpdatedAt, position });
    const result = this.queue.catch(() => undefined).then(() => this.storage.set(key, record));
    this.queue = result.catch(() => undefined);
    return result;
  }
}
