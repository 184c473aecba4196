import { type DocumentRecord, nextDocumentTimestamp } from '@/records';
import { DocumentAutosave } from './documentAutosave';
import type { DocumentRecoveryBuffer } from './documentRecoveryBuffer';
import type { FormDocumentStore, FormModelAdapter } from './modelAdapter';

/** What a structured editor shows: its model, title and document, and how saving goes. */
export interface FormDocumentState<Model> {
  readonly data: Model;
  readonly title: string;
  readonly document: DocumentRecord;
  readonly busy: boolean;
  /** True when a save failed or a conflict is set. */
  readonly error: boolean;
  readonly conflict: boolean;
  readonly ready: boolean;
  /** The id of the copy that holds this writer's edits after the document was changed elsewhere. */
  readonly keptCopyId?: string;
}

/** What a form document controller is built on besides its document and adapter. */
export interface FormDocumentPorts {
  readonly store: () => Promise<FormDocumentStore>;
  readonly buffer: DocumentRecoveryBuffer;
  /** True while the writer is in a field of the screen or composing. */
  readonly interacting: () => boolean;
  readonly sleep?: (ms: number) => Promise<void>;
}

/**
 * The saving side of one open structured document: edits become the current document at once, are saved
 * by the per-document autosave with a recovery copy in the buffer, and a document that changed outside
 * replaces the current one only while the writer is neither in a field nor holding unsaved edits.
 */
export class FormDocumentController<Model> {
  private model: Model;
  private current: DocumentRecord;
  private lastStored: DocumentRecord;
  private edits = 0;
  private storedEdits = 0;
  private failed = false;
  private conflict = false;
  private busy = false;
  private ready = false;
  private keptCopyId: string | undefined;
  private attached = false;
  private closed = false;
  private autosave: DocumentAutosave<DocumentRecord>;
  private state: FormDocumentState<Model>;
  private readonly listeners = new Set<() => void>();

  constructor(
    document: DocumentRecord,
    private readonly adapter: FormModelAdapter<Model>,
    private readonly ports: FormDocumentPorts,
    initialModel?: Model,
  ) {
    this.model = adapter.read(document.body) ?? initialModel ?? adapter.empty();
    this.current = document;
    this.lastStored = document;
    this.autosave = this.makeAutosave();
    this.state = this.snapshot();
  }

  /** The current state; a new object after every change. */
  readonly getState = (): FormDocumentState<Model> => this.state;

  /** Calls `listener` after every change of the state until the returned function is called. */
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts the screen's use: applies a buffered copy newer than the document, then reports ready. */
  async attach(): Promise<void> {
    if (this.attached) return;
    this.attached = true;
    if (this.closed) {
      // Mounted again after an unmount (as React does in development): a closed autosave takes no schedules.
      this.autosave = this.makeAutosave();
      this.closed = false;
    }
    const id = this.current.id;
    try {
      const copy = await this.ports.buffer.read(id);
      const model = copy === undefined ? undefined : this.adapter.read(copy.body);
      // Stale when the screen left meanwhile or the writer already changed something.
      if (this.attached && this.edits === 0 && copy !== undefined && copy.updatedAt > this.current.updatedAt && model != null) {
        this.model = model;
        this.setCurrent(copy);
      }
    } catch {
      this.failed = true;
    }
    this.ready = true;
    this.publish();
  }

  /** Ends the screen's use: flushes, then closes the autosave (a later `attach` starts a new one). */
  async detach(): Promise<void> {
    if (!this.attached) return;
    this.attached = false;
    const autosave = this.autosave;
    await autosave.flush(this.current.id).catch(() => undefined);
    if (this.attached) return;
    autosave.dispose();
    this.closed = true;
  }

  /** Applies `edit` to the model (and `title` when given); an unchanged body and title change nothing. */
  change(edit: (model: Model) => Model, title?: string): void {
    const model = edit(this.model);
    const body = this.adapter.write(model);
    const nextTitle = title ?? this.current.title;
    if (body === this.current.body && nextTitle === this.current.title) return;
    const { blockLengths: _lengths, ...fields } = this.current;
    this.model = model;
    this.setCurrent({ ...fields, title: nextTitle, body, updatedAt: nextDocumentTimestamp(this.current.updatedAt) });
  }

  /** Changes the title only. */
  changeTitle(title: string): void {
    this.change((model) => model, title);
  }

  /** Starts saving what is pending without waiting for it. */
  finish(): void {
    void this.flush();
  }

  /** Stores what is pending; true on success, false (and the error state) on failure. */
  flush(): Promise<boolean> {
    return this.attempt(async () => {
      await this.autosave.flush(this.current.id);
      this.busy = false;
      this.failed = false;
    });
  }

  /** Moves the document into another book after flushing; true on success, false (and the error state) on failure. */
  async move(bookId: string): Promise<boolean> {
    if (!(await this.flush())) return false;
    return this.attempt(async () => {
      const store = await this.ports.store();
      // A document not stored yet only changes its book here; its first save puts it there.
      let moved: Partial<DocumentRecord> = { bookId };
      if ((await store.getDocument(this.current.id)) !== undefined) {
        if (store.moveDocument === undefined) throw new Error('DOCUMENT_MOVE_UNAVAILABLE');
        moved = { bookId, updatedAt: nextDocumentTimestamp(this.lastStored.updatedAt) };
        await store.moveDocument(this.current.id, bookId, moved.updatedAt);
      }
      this.lastStored = { ...this.lastStored, ...moved };
      this.current = { ...this.current, ...moved };
    });
  }

  // Runs a step of the screen's; any failure becomes the error state. The state is published either way.
  private async attempt(step: () => Promise<void>): Promise<boolean> {
    try {
      await step();
      return true;
    } catch {
      this.failed = true;
      return false;
    } finally {
      this.publish();
    }
  }

  /** Takes in the document as the screen now receives it from the library. */
  receive(document: DocumentRecord): void {
    if (!this.ready || document.id !== this.current.id || document.updatedAt <= this.lastStored.updatedAt) return;
    const model = this.adapter.read(document.body);
    if (this.ports.interacting() || this.edits !== this.storedEdits || model == null) {
      this.conflict = true;
    } else {
      this.model = model;
      this.current = document;
      this.lastStored = document;
    }
    this.publish();
  }

  private setCurrent(document: DocumentRecord): void {
    this.current = document;
    this.edits += 1;
    this.busy = true;
    this.failed = false;
    this.publish();
    this.autosave.schedule(document.id, document);
  }

  private async save(document: DocumentRecord): Promise<void> {
    const noted = this.edits;
    const store = await this.ports.store();
    let stored: DocumentRecord;
    try {
      stored = await this.adapter.persist(store, this.lastStored, document);
    } catch (error) {
      if (!(error instanceof Error && error.message === 'EDIT_CHANGED_EXTERNALLY' && this.adapter.keepCopy)) throw error;
      await this.keepCopy(store, document);
      return;
    }
    this.lastStored = stored;
    if (this.current === document) {
      this.storedEdits = noted;
      this.busy = false;
      this.failed = false;
      this.conflict = false;
      this.publish();
    } else if (this.current.updatedAt <= stored.updatedAt) {
      // The store stamped this save later than edits made while it ran; their recovery copy must stay
      // the newer one, or the next opening would take the stored document over it.
      this.current = { ...this.current, updatedAt: nextDocumentTimestamp(stored.updatedAt) };
      this.autosave.schedule(this.current.id, this.current);
    }
  }

  /**
   * The stored document was changed elsewhere: this writer's edits go into a copy beside it, and the screen
   * takes the stored one. Returning normally lets the autosave drop the recovery copy, which would otherwise
   * be applied over the other version on the next opening.
   */
  private async keepCopy(store: FormDocumentStore, document: DocumentRecord): Promise<void> {
    const edits = this.current;
    const copy = await this.adapter.keepCopy!(store, edits);
    const stored = await store.getDocument(document.id);
    const model = stored === undefined ? undefined : this.adapter.read(stored.body);
    if (stored !== undefined && model != null) {
      this.model = model;
      this.current = stored;
      this.lastStored = stored;
    }
    this.storedEdits = this.edits;
    this.keptCopyId = copy.id;
    this.busy = false;
    this.failed = false;
    // A stored body this type cannot read stays a conflict: the screen still shows the writer's model.
    this.conflict = model == null;
    this.publish();
  }

  private makeAutosave(): DocumentAutosave<DocumentRecord> {
    const buffer = this.ports.buffer;
    return new DocumentAutosave<DocumentRecord>(
      (_id, document) => this.save(document),
      () => {
        this.failed = true;
        this.busy = false;
        this.publish();
      },
      this.ports.sleep,
      {
        write: (_id, document) => buffer.write(document),
        clear: (id, document) => buffer.clearPersisted(id, document.updatedAt),
      },
    );
  }

  private snapshot(): FormDocumentState<Model> {
    return {
      data: this.model,
      title: this.current.title,
      document: this.current,
      busy: this.busy,
      error: this.failed || this.conflict,
      conflict: this.conflict,
      ready: this.ready,
      keptCopyId: this.keptCopyId,
    };
  }

  private publish(): void {
    this.state = this.snapshot();
    for (const listener of [...this.listeners]) listener();
  }
}
