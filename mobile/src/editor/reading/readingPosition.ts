import type { StringStore } from '@/storage/stringStore';

/** Where a reader stopped in a document: a block and the fraction of it scrolled past. */
export interface ReadingPositionRecord {
  documentId: string;
  signature: string;
  index: number;
  inset?: number;
}

/** The preference key of the stored positions. */
export const READING_POSITIONS_KEY = 'reading.positions.v1';
/** How many documents' positions are kept. */
export const READING_POSITIONS_LIMIT = 100;

/** "<length>:<hash>": the body's length in UTF-16 code units and their 32-bit FNV-1a hash, unsigned decimal. */
export function readingBodySignature(body: string): string {
  let hash = 2166136261;
  for (let i = 0; i < body.length; i++) {
    hash ^= body.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return `${body.length}:${hash >>> 0}`;
}

function isRecord(value: unknown): value is ReadingPositionRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.documentId === 'string' && typeof record.signature === 'string' && Number.isInteger(record.index) && (record.index as number) >= 0
    && (record.inset === undefined || (typeof record.inset === 'number' && Number.isFinite(record.inset) && record.inset >= 0 && record.inset <= 1));
}

/** Stored positions, read and written one after another; unreadable data counts as none, failed writes are ignored. */
export function createReadingPositionStore(storage: StringStore) {
  let chain: Promise<unknown> = Promise.resolve();
  const read = async (): Promise<ReadingPositionRecord[]> => {
    try {
      const value: unknown = JSON.parse((await storage.get(READING_POSITIONS_KEY)) ?? '[]');
      return Array.isArray(value) ? value.filter(isRecord).slice(-READING_POSITIONS_LIMIT) : [];
    } catch {
      return [];
    }
  };
  const run = <T>(step: () => Promise<T>): Promise<T> => {
    const next = chain.then(step, step);
    chain = next.catch(() => undefined);
    return next;
  };
  return {
    get: (documentId: string, signature: string) =>
      run(async () => (await read()).find((record) => record.documentId === documentId && record.signature === signature)),
    set: (record: ReadingPositionRecord) =>
      run(async () => {
        const kept = (await read()).filter((entry) => entry.documentId !== record.documentId);
        kept.push(record);
        await storage.set(READING_POSITIONS_KEY, JSON.stringify(kept.slice(-READING_POSITIONS_LIMIT))).catch(() => undefined);
      }),
  };
}
