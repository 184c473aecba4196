import { getStoredIdentity } from '@/identity';
import { isRecord } from '@/records/checks';
import { preferencesStorage, type StringStore } from '@/storage';

/** Where the writer was in the editor, kept per device identity so that "/" can resume it. */
export interface WritingSession {
  version: 1;
  documentId: string;
  bookId: string;
  mobileScroll: number;
  editorScroll: number;
  previewScroll: number;
  resourceScroll: number;
  preview: boolean;
  resourcesOpen: boolean;
  ratio: number;
  editorVersion?: 2;
  documentUpdatedAt?: string;
  proseSelection?: { anchor: number; head: number };
  resourceId?: string;
  selection?: { start: number; end: number };
}

/** A fresh record for a document with every default. */
export function defaultWritingSession(documentId: string, bookId: string): WritingSession {
  return {
    version: 1, documentId, bookId, mobileScroll: 0, editorScroll: 0, previewScroll: 0, resourceScroll: 0,
    preview: false, resourcesOpen: false, ratio: 0.5,
  };
}

const isOffset = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;
const isText = (value: unknown): value is string => typeof value === 'string';
const optional = (value: unknown, check: (value: unknown) => boolean) => value === undefined || check(value);

function isProseSelection(value: unknown): boolean {
  const safe = (part: unknown) => Number.isSafeInteger(part) && (part as number) >= 0;
  return isRecord(value) && safe(value.anchor) && safe(value.head);
}

function isTextSelection(value: unknown): boolean {
  return isRecord(value) && isOffset(value.start) && isOffset(value.end) && value.end >= value.start;
}

/** The record in `value` when every rule holds; a record that breaks one rule is null, never repaired. */
export function parseWritingSession(value: unknown): WritingSession | null {
  if (!isRecord(value)) return null;
  const valid = value.version === 1
    && isText(value.documentId) && value.documentId.length > 0
    && isText(value.bookId)
    && [value.mobileScroll, value.editorScroll, value.previewScroll, value.resourceScroll].every(isOffset)
    && typeof value.preview === 'boolean' && typeof value.resourcesOpen === 'boolean'
    && typeof value.ratio === 'number' && value.ratio >= 0.2 && value.ratio <= 0.8
    && optional(value.editorVersion, (version) => version === 2)
    && optional(value.documentUpdatedAt, isText)
    && optional(value.proseSelection, isProseSelection)
    && optional(value.resourceId, isText)
    && optional(value.selection, isTextSelection);
  return valid ? (value as unknown as WritingSession) : null;
}

/** Storage key of an identity's record. */
export const writingSessionKey = (identityId: string) => `writing-session.${identityId}`;

/** The writing-session records over a string store; writes and clears run one after another in call order. */
export class LocalWritingSessionStore {
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly storage: StringStore) {}

  /** The stored record after every queued write, or null when none is stored or it is malformed. */
  async read(identityId: string): Promise<WritingSession | null> {
    await this.queue;
    return this.readNow(identityId);
  }

  private async readNow(identityId: string): Promise<WritingSession | null> {
    const text = await this.storage.get(writingSessionKey(identityId));
    if (text === null) return null;
    try {
      return parseWritingSession(JSON.parse(text));
    } catch {
      return null;
    }
  }

  /** Queues a change of the stored record, read and written in one turn of the queue; null from `change` writes nothing. */
  update(identityId: string, change: (current: WritingSession | null) => WritingSession | null): Promise<void> {
    return this.enqueue(async () => {
      const next = change(await this.readNow(identityId));
      if (next !== null) await this.storage.set(writingSessionKey(identityId), JSON.stringify(next));
    });
  }

  /** Queues a write of the record; the promise is this write's own outcome. */
  write(identityId: string, record: WritingSession): Promise<void> {
    return this.enqueue(() => this.storage.set(writingSessionKey(identityId), JSON.stringify(record)));
  }

  /** Queues removal of the record; the promise is this removal's own outcome. */
  clear(identityId: string): Promise<void> {
    return this.enqueue(() => this.storage.remove(writingSessionKey(identityId)));
  }

  private enqueue(operation: () => Promise<void>): Promise<void> {
    const result = this.queue.then(operation);
    // A failed operation rejects its own promise only; the chain goes on.
    this.queue = result.catch(() => undefined);
    return result;
  }
}

/** The device's one writing-session store over the preference storage. */
export const localWritingSessionStore = new LocalWritingSessionStore(preferencesStorage);

/** Clears the record of the stored identity, when there is one. */
export async function clearLocalWritingSession(): Promise<void> {
  const identity = await getStoredIdentity();
  if (identity) await localWritingSessionStore.clear(identity.id);
}
