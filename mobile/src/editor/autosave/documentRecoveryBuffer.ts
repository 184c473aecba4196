import type { DocumentRecord } from '@/records';
import { isRecord } from '@/records/checks';
import { diagnosticsStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';

/** Key prefix of a buffered document in the diagnostics area of the key-value storage. */
export const DOCUMENT_RECOVERY_PREFIX = 'document-recovery.';

interface QueuedWrite {
  document: DocumentRecord;
  dropped: boolean;
  completion: Promise<void>;
}

/**
 * Keeps the newest unsaved copy of each structured document in key-value storage, so a crash loses no edit.
 * Operations on one document run one after another in call order; a failure does not stop the next.
 */
export class DocumentRecoveryBuffer {
  private readonly chains = new Map<string, Promise<unknown>>();
  private readonly queuedWrites = new Map<string, QueuedWrite>();

  constructor(private readonly storage: StringStore) {}

  /** Buffers `document` unless a newer copy is stored; joins a queued write of the id that has not started. */
  write(document: DocumentRecord): Promise<void> {
    const queued = this.queuedWrites.get(document.id);
    if (queued !== undefined && document.updatedAt >= queued.document.updatedAt) {
      queued.document = document;
      return queued.completion;
    }
    const entry: QueuedWrite = { document, dropped: false, completion: Promise.resolve() };
    entry.completion = this.enqueue(document.id, async () => {
      if (this.queuedWrites.get(document.id) === entry) this.queuedWrites.delete(document.id);
      if (entry.dropped) return;
      const stored = await this.readStored(document.id);
      if (stored !== undefined && stored.updatedAt > entry.document.updatedAt) return;
      await this.storage.set(this.key(document.id), JSON.stringify(entry.document));
    });
    this.queuedWrites.set(document.id, entry);
    return entry.completion;
  }

  /** The buffered copy of document `id` after its queued operations, or undefined when absent or invalid. */
  read(id: string): Promise<DocumentRecord | undefined> {
    return this.enqueue(id, () => this.readStored(id));
  }

  /**
   * Removes the buffered copy of `id` once a save of the document as of `updatedAt` is stored. A copy (or a
   * queued write) of a later time holds edits made after that save and stays.
   */
  clearPersisted(id: string, updatedAt: string): Promise<void> {
    const queued = this.queuedWrites.get(id);
    if (queued !== undefined && queued.document.updatedAt <= updatedAt) {
      queued.dropped = true;
      this.queuedWrites.delete(id);
    }
    return this.enqueue(id, async () => {
      const stored = await this.storage.get(this.key(id));
      if (stored === null) return;
      const copy = this.parse(id, stored);
      if (copy === undefined || copy.updatedAt <= updatedAt) await this.storage.remove(this.key(id));
    });
  }

  private key(id: string): string {
    return `${DOCUMENT_RECOVERY_PREFIX}${id}`;
  }

  private async readStored(id: string): Promise<DocumentRecord | undefined> {
    const stored = await this.storage.get(this.key(id));
    return stored === null ? undefined : this.parse(id, stored);
  }

  // A copy counts only when it parses, belongs to the id and carries its time.
  private parse(id: string, text: string): DocumentRecord | undefined {
    try {
      const copy: unknown = JSON.parse(text);
      return isRecord(copy) && copy.id === id && typeof copy.updatedAt === 'string' ? (copy as unknown as DocumentRecord) : undefined;
    } catch {
      return undefined;
    }
  }

  private enqueue<Result>(id: string, task: () => Promise<Result>): Promise<Result> {
    const previous = this.chains.get(id) ?? Promise.resolve();
    const next = previous.catch(() => undefined).then(task);
    this.chains.set(id, next);
    const forget = () => {
      if (this.chains.get(id) === next) this.chains.delete(id);
    };
    next.then(forget, forget);
    return next;
  }
}

/** The one recovery buffer of the application, in the diagnostics storage. */
export const documentRecoveryBuffer = new DocumentRecoveryBuffer(diagnosticsStorage);
