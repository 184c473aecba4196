import { isDiskFullError } from '@/database';
import { EditSession, type EditSessionState, RecoveryLane, localSaveResume } from '@/editor/autosave';
import { type DraftProseSnapshot, type EditorV2Draft, type RecoveryFields, ensure, proseSnapshotReferences } from '@/editor/drafts';
import { exportManuscriptProjection } from '@/editor/markdown';
import { type DocumentRecord, type ManuscriptSnapshot, type ManuscriptState, nextDocumentTimestamp } from '@/records';
import { check } from '@/records/checks';
import { type EditorSnapshot, checkedSnapshot, snapshotOfBody } from './checkedSnapshot';
import { distinctIds, editedImageIds, projectDocument, projectedDocument } from './documentProjection';
import { imageDataUrl } from './imageDataUrl';
import { normalizeManuscriptName } from './manuscriptName';
import type { ManuscriptExportFormat, ManuscriptExportResult, ManuscriptServices } from './manuscriptServices';
import { type ManuscriptStats, countManuscript } from './manuscriptStats';
import { type ManuscriptDraft, type ManuscriptStore, draftSave, projectionTime, storedForm } from './manuscriptStore';
import { openingStats } from './openingStats';
import { reconcilePublishedProse } from './reconcilePublishedProse';
import type { SnapshotProjection } from './snapshotProjection';
import { snapshotProjector } from './snapshotProjector';
import { type WritingImage, attachWritingImages, importWritingImages } from './writingImages';

/** What the manuscript screen shows of its saving. */
export interface ManuscriptView {
  /** False while the draft belongs to a document not stored yet. */
  readonly persisted: boolean;
  readonly title: string;
  readonly notice: string;
  readonly conflict: boolean;
  /** The draft is published: its document is in the library and synced. */
  readonly synchronized: boolean;
  readonly phase: EditSessionState;
  readonly stats: ManuscriptStats;
  /** The last save or recovery copy failed for want of space; cleared once everything is saved again. */
  readonly storageFull: boolean;
  /**
   * How often the controller took the stored document after a conflict. A checkpoint of an editor shown before
   * the last of these is kept as a recovery only, never saved over the document that was taken.
   */
  readonly generation: number;
}

/** One value of the edit session: a snapshot and the document projected from it. */
export interface ManuscriptValue {
  readonly snapshot: DraftProseSnapshot;
  readonly document: DocumentRecord;
}

/** The document fields the writer changes outside the body. */
export type ManuscriptMetadata = Partial<Pick<DocumentRecord, 'title' | 'bookId' | 'manuscript'>>;

/** What a manuscript controller is built on besides its draft. */
export interface ManuscriptControllerPorts {
  readonly store: () => Promise<ManuscriptStore>;
  readonly services: ManuscriptServices;
  readonly translate: (key: string, options?: Record<string, unknown>) => string;
}

const CONFLICT_CODES = ['REMOTE_CONFLICT', 'EDITOR_V2_DRAFT_CONFLICT'];
const ATTACHMENT_SOURCE = /^attachment:([0-9a-f]{64})$/;

function recoverySessionId(): string {
  const random = new Uint32Array(2);
  crypto.getRandomValues(random);
  return `v2-${Date.now()}-${random[0].toString(36)}${random[1].toString(36)}`;
}

/**
 * Saves one manuscript through its editor draft: every checkpoint of the editor becomes the next draft
 * revision (publishing its projection into the library), a recovery record holds what is not saved yet,
 * and a conflict with another window or device keeps the writer's text recoverable instead of overwriting.
 */
export class ManuscriptController {
  private recoveryId = recoverySessionId();
  // The newest value given to the edit session.
  private scheduled: ManuscriptValue | null = null;
  // The recovery id of the writer's text set aside by the last conflict; late checkpoints of that editor go there.
  private heldSessionId: string | null = null;
  private reconciling: Promise<void> = Promise.resolve();
  private draft: ManuscriptDraft;
  private checkpoint: DraftProseSnapshot;
  // Revisions count the edits of the current editor; the stored snapshot's revision counts an earlier
  // editor's, so only checkpoints this controller accepted are compared.
  private checkpointRevision: number | null = null;
  // The revision of the last checkpoint whose save was scheduled, and the newest one waiting to be projected.
  private scheduledRevision: number | null = null;
  private waiting: EditorSnapshot | null = null;
  // Checkpoints are projected off the page's thread, one after another in the order they came.
  private projecting: Promise<void> = Promise.resolve();
  private readonly projected = new WeakMap<DraftProseSnapshot, SnapshotProjection>();
  // Recovery copies are written from each checkpoint as it comes, before its projection: a copy holds the newest
  // snapshot taken and the current fields. Copies are numbered by what they hold (each snapshot taken and each
  // change of the fields counts one), so a clear after a save removes only a copy that the saved value holds.
  private newest: DraftProseSnapshot;
  private copyCount = 0;
  private readonly takenAt = new WeakMap<DraftProseSnapshot, number>();
  private readonly covers = new WeakMap<ManuscriptValue, number>();
  // Counts the copies written outside the numbering (a conflict keeping the writer's text), which replace any.
  private unorderedCopies = 0;
  private copies!: RecoveryLane<number>;
  private fields: DocumentRecord;
  private publishRequested = false;
  private session: EditSession<ManuscriptValue>;
  private recoveryLookup: Promise<ManuscriptStore> | null = null;
  private attached = false;
  private closed = false;
  private view: ManuscriptView;
  private readonly listeners = new Set<() => void>();

  constructor(draft: ManuscriptDraft, private readonly ports: ManuscriptControllerPorts) {
    this.draft = draft;
    this.checkpoint = draft.snapshot;
    this.fields = draft.document ?? draft.original;
    this.newest = draft.snapshot;
    this.takenAt.set(draft.snapshot, 0);
    this.session = this.makeSession();
    snapshotProjector.prepare();
    this.view = {
      persisted: draft.transient !== true,
      title: this.fields.title,
      notice: '',
      conflict: false,
      synchronized: draft.published === true,
      phase: 'saved',
      stats: openingStats(draft.snapshot),
      storageFull: false,
      generation: 0,
    };
  }

  /** The recovery records of the current edit session are filed under this id; a conflict starts a new one. */
  get sessionId(): string {
    return this.recoveryId;
  }

  /** The current view; a new object after every change. */
  readonly getView = (): ManuscriptView => this.view;

  /** Calls `listener` after every change of the view until the returned function is called. */
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The snapshot the editor starts from. */
  get initial(): DraftProseSnapshot {
    return this.draft.snapshot;
  }

  /** Starts the screen's use of the controller. */
  attach(): void {
    this.attached = true;
    if (this.closed) {
      // Mounted again after an unmount (as React does in development): a closed session takes no schedules.
      this.session = this.makeSession();
      this.closed = false;
    }
  }

  /** Ends the screen's use: flushes once more (a failure is already reported), then closes the edit session. */
  async detach(): Promise<void> {
    this.attached = false;
    const session = this.session;
    await this.projectedAll().catch(() => undefined);
    await session.flush().catch(() => undefined);
    if (this.attached) return;
    session.dispose();
    this.closed = true;
  }

  /**
   * Schedules a newer snapshot of the editor once it is projected (read, written as a body and counted, off
   * the page's thread), then waits until everything scheduled is stored (fails when the save failed).
   */
  async onCheckpoint(snapshot: EditorSnapshot, generation?: number): Promise<void> {
    await this.reconciling;
    if (generation !== undefined && generation !== this.view.generation) {
      // An editor that still shows the text from before the conflict: its text stays a recovery beside the document.
      await this.writeRecovery(checkedSnapshot(snapshot), undefined, this.heldSessionId ?? this.sessionId);
      return;
    }
    if (this.checkpointRevision === null || snapshot.revision > this.checkpointRevision) {
      this.checkpointRevision = snapshot.revision;
      this.waiting = snapshot;
      // The copy goes now: the projection of a long document takes seconds, and a kill meanwhile must not lose them.
      this.take(snapshot as DraftProseSnapshot);
      void this.copies.enqueue('write', this.copyCount).catch(() => undefined);
      const step = this.projecting.catch(() => undefined).then(() => this.projectWaiting());
      this.projecting = step;
      await step;
    }
    await this.projectedAll();
    await this.session.flush();
  }

  // Projects the newest checkpoint not projected yet and schedules its save. One projection runs at a time:
  // checkpoints that come meanwhile wait, and only the newest of them, which carries their edits, goes next.
  // So a writer who keeps typing while a long document is projected still has each projection saved.
  private async projectWaiting(): Promise<void> {
    const snapshot = this.waiting;
    if (snapshot === null) return;
    this.waiting = null;
    let projected: SnapshotProjection;
    try {
      projected = await snapshotProjector.project(snapshot);
    } catch (error) {
      if (this.checkpointRevision === snapshot.revision) this.checkpointRevision = this.scheduledRevision;
      // A snapshot that cannot be read is no recovery either: the copy goes back to the last one projected.
      if (this.newest === snapshot) {
        this.take(this.checkpoint);
        void this.copies.enqueue('write', this.copyCount).catch(() => undefined);
      }
      throw error;
    }
    const checked = snapshot as DraftProseSnapshot;
    this.projected.set(checked, projected);
    this.scheduledRevision = snapshot.revision;
    const value = this.valueOf(checked);
    this.checkpoint = checked;
    this.update({ stats: projected.stats });
    this.schedule(value);
  }

  // Waits for every checkpoint projected so far, failing as the last of them failed.
  private async projectedAll(): Promise<void> {
    let last: Promise<void>;
    do {
      last = this.projecting;
      await last;
    } while (last !== this.projecting);
  }

  /** Changes title, book or manuscript information; a draft not stored yet is stored at once. */
  async updateMetadata(metadata: ManuscriptMetadata): Promise<void> {
    const changed = (Object.keys(metadata) as (keyof ManuscriptMetadata)[]).some(
      (key) => JSON.stringify(metadata[key]) !== JSON.stringify(this.fields[key]),
    );
    if (!changed) return;
    this.fields = { ...this.fields, ...metadata };
    this.copyCount += 1;
    if (metadata.title !== undefined) this.update({ title: metadata.title });
    this.schedule(this.valueOf(this.checkpoint));
    // The first change of a new document stores it, with its title, right away.
    if (this.draft.transient === true) await this.session.flush();
  }

  /** Stores everything scheduled, checkpoints still being projected included. */
  async save(): Promise<void> {
    await this.reconciling;
    await this.projectedAll().catch(() => undefined);
    return this.session.flush();
  }

  /** The current book and the time of the current projection. */
  currentDocumentInfo(): { bookId: string; updatedAt: string } {
    return { bookId: this.fields.bookId, updatedAt: projectionTime(this.draft) };
  }

  /** The current document: its fields with the last checkpoint's body and block lengths, at the projection's time. */
  currentDocument(): DocumentRecord {
    const { body, blockLengths } = this.projected.get(this.checkpoint) ?? exportManuscriptProjection(this.checkpoint);
    const { blockLengths: _previous, ...fields } = this.fields;
    return { ...fields, body, ...(blockLengths !== undefined ? { blockLengths } : {}), updatedAt: projectionTime(this.draft) };
  }

  /** Writes `snapshot` as this session's recovery record, whatever the state of the edit session. */
  async keepRecovery(snapshot: EditorSnapshot): Promise<void> {
    await this.writeRecovery(checkedSnapshot(snapshot));
  }

  /** Publishes a local-only draft: its next save writes the projection into the library. */
  async adopt(): Promise<void> {
    this.publishRequested = true;
    this.schedule(this.valueOf(this.checkpoint));
    await this.session.flush();
  }

  /** Names the current manuscript (a blank name removes it) and stores the change. */
  async renameManuscript(name: string): Promise<void> {
    const { name: _previous, ...state } = this.manuscriptState();
    const named: ManuscriptState = name.trim() !== '' ? { ...state, name: normalizeManuscriptName(name) } : state;
    await this.updateMetadata({ manuscript: named });
    await this.session.flush();
  }

  /** Names an archived version (a blank name removes it) and stores the change. */
  async renameArchivedManuscript(versionId: string, name: string): Promise<void> {
    const state = this.manuscriptState();
    const archivedNames: Record<string, string> = { ...state.archivedNames };
    if (name.trim() !== '') archivedNames[versionId] = normalizeManuscriptName(name);
    else delete archivedNames[versionId];
    await this.updateMetadata({ manuscript: { ...state, archivedNames } });
    await this.session.flush();
  }

  /**
   * Archives the current text as a version (named when `name` is given) and, with `version`, restores that
   * version as the next revision; answers the draft's snapshot for the editor to show.
   */
  async archive(name?: string, version?: ManuscriptSnapshot): Promise<DraftProseSnapshot> {
    await this.session.flush();
    ensure(this.draft.published === true, 'EDITOR_V2_ADOPTION_REQUIRED');
    if (name !== undefined) await this.renameManuscript(name);
    const prose = version === undefined ? undefined : checkedSnapshot(version.prose ?? snapshotOfBody(version.body));
    const store = await this.ports.store();
    ensure(store.archiveManuscript !== undefined && store.getEditorV2Draft !== undefined, 'EDITOR_V2_STORAGE_UNAVAILABLE');
    await store.archiveManuscript(this.draft.document ?? this.draft.original, version?.id, prose);
    const archived = await store.getEditorV2Draft(this.draft.documentId);
    check(archived !== undefined, 'DOCUMENT_REMOVED');
    this.draft = archived;
    this.checkpoint = archived.snapshot;
    this.fields = archived.document ?? archived.original;
    this.take(archived.snapshot);
    this.update({ title: this.fields.title, stats: countManuscript(this.fields.body) });
    return archived.snapshot;
  }

  /** Restores an archived version after `prepare` made its pictures available. */
  async restoreVersion(
    version: ManuscriptSnapshot,
    prepare: (version: ManuscriptSnapshot) => Promise<unknown>,
  ): Promise<DraftProseSnapshot> {
    await prepare(version);
    return this.archive(undefined, version);
  }

  /** Stores the pictures the image picker prepared; notes how many failed. */
  async pickImages(): Promise<WritingImage[]> {
    this.update({ notice: '' });
    const { attachments, failures } = await attachWritingImages(this.ports.store, () => this.attached, this.ports.services.pickImages);
    if (failures > 0) this.update({ notice: this.ports.translate('reading.imagePartialFailure', { count: failures }) });
    if (!this.attached) return [];
    return attachments.map((attachment) => ({ src: `attachment:${attachment.contentHash}`, alt: '' }));
  }

  /** Stores dropped or pasted pictures given as data URLs. */
  importImages(dataUrls: readonly string[]): Promise<WritingImage[]> {
    return importWritingImages(this.ports.store, () => this.attached, dataUrls);
  }

  /** A picture source the editor can show: https sources as they are, stored pictures as data URLs, else null. */
  async resolveImage(source: string): Promise<string | null> {
    if (/^https:\/\//i.test(source)) return source;
    const hash = ATTACHMENT_SOURCE.exec(source)?.[1];
    if (hash === undefined) return null;
    const store = await this.ports.store();
    let content = await store.getAttachmentContent?.(hash);
    if (content === undefined && this.attached) {
      try {
        await this.ports.services.downloadAttachments([hash]);
        content = await store.getAttachmentContent?.(hash);
      } catch {
        return null;
      }
    }
    return content === undefined ? null : imageDataUrl(content.bytes, content.mimeType);
  }

  /** "paste" answers the clipboard's text; any other kind copies `text` and answers null. */
  async clipboard(kind: string, text: string): Promise<string | null> {
    if (kind === 'paste') return this.ports.services.readClipboardText();
    await this.ports.services.copyText(text);
    return null;
  }

  /** Exports the projection of `snapshot` under the current title. */
  exportCurrent(format: ManuscriptExportFormat, snapshot: EditorSnapshot): Promise<ManuscriptExportResult> {
    return this.ports.services.exportDocument(format, this.valueOf(checkedSnapshot(snapshot)).document);
  }

  private schedule(value: ManuscriptValue): void {
    this.scheduled = value;
    this.session.schedule(value);
  }

  private manuscriptState(): ManuscriptState {
    return this.fields.manuscript ?? { manuscriptId: this.draft.documentId, stage: 0 };
  }

  private valueOf(snapshot: DraftProseSnapshot): ManuscriptValue {
    const projected = this.projected.get(snapshot);
    const pictures = () => distinctIds(projected?.markdownImageIds ?? [], proseSnapshotReferences(snapshot));
    const value = {
      snapshot,
      document: projected === undefined
        ? projectDocument(this.fields, snapshot, editedImageIds(snapshot), projectionTime(this.draft))
        : projectedDocument(this.fields, projected, pictures, projectionTime(this.draft)),
    };
    // The copies this value holds all of: those of its snapshot with older fields, or while it is the newest,
    // every copy so far.
    this.covers.set(value, snapshot === this.newest ? this.copyCount : (this.takenAt.get(snapshot) ?? 0));
    return value;
  }

  // Makes `snapshot` the newest one taken: the next copy holds it.
  private take(snapshot: DraftProseSnapshot): void {
    this.newest = snapshot;
    this.copyCount += 1;
    this.takenAt.set(snapshot, this.copyCount);
  }

  private async saveValue(value: ManuscriptValue): Promise<void> {
    // A projected snapshot was read and checked in the projection.
    if (!this.projected.has(value.snapshot)) checkedSnapshot(value.snapshot);
    const save = draftSave(await this.ports.store());
    const current = this.draft;
    const transient = current.transient === true;
    const published = current.published === true || this.publishRequested;
    const document: DocumentRecord = {
      ...value.document,
      ...(published ? { editorVersion: 2 as const } : {}),
      updatedAt: nextDocumentTimestamp(projectionTime(current)),
    };
    const next: EditorV2Draft = {
      ...storedForm(current),
      minReaderVersion: 2,
      minWriterVersion: 2,
      revision: transient ? 1 : current.revision + 1,
      snapshot: value.snapshot,
      document,
      ...(published ? { published: true as const } : {}),
    };
    // A stored published projection is what the library holds; before that the library holds the original.
    const expectedTime = current.published === true && !transient ? projectionTime(current) : current.original.updatedAt;
    await save(
      next,
      transient ? null : current.revision,
      published ? document : undefined,
      published ? expectedTime : undefined,
      transient ? current.original : undefined,
    );
    this.draft = next;
    this.update({ synchronized: published, persisted: true });
  }

  // Writes a copy of `snapshot` with the current fields as the session's recovery record; `sequence` (the count of
  // what the copy holds) keeps an older copy from replacing a newer one. Without it (a conflict review keeping the
  // writer's text), it is written as is.
  private async writeRecovery(snapshot: DraftProseSnapshot, sequence?: number, sessionId = this.sessionId): Promise<void> {
    if (sequence === undefined) this.unorderedCopies += 1;
    const store = await this.recoveryStore();
    ensure(store.writeEditorV2Recovery !== undefined, 'EDITOR_V2_RECOVERY_UNAVAILABLE');
    const { body: _body, blockLengths: _blockLengths, imageAttachmentIds: _pictures, ...fields } = this.fields;
    const copyFields: RecoveryFields = { ...fields, updatedAt: nextDocumentTimestamp(projectionTime(this.draft)) };
    await store.writeEditorV2Recovery({
      sessionId,
      documentId: this.draft.documentId,
      baseRevision: this.draft.revision,
      createdAt: new Date().toISOString(),
      snapshot,
      fields: copyFields,
    }, sequence);
  }

  // The store the recovery copies go to, looked up once: each lookup reads the stored library identity again,
  // which took half a second while a save ran, and a copy must reach the disk within about a second of the
  // typing. A failed lookup is tried again by the next copy.
  private recoveryStore(): Promise<ManuscriptStore> {
    this.recoveryLookup ??= this.ports.store().catch((failure: unknown) => {
      this.recoveryLookup = null;
      throw failure;
    });
    return this.recoveryLookup;
  }

  // After a conflict (another device's version took the document, say): the writer's newest text is kept as a
  // recovery under this session's id, and the controller goes on from the stored document under a new id, so the
  // recovery is offered beside it and what the writer types next is saved and synced again.
  private async takeStoredDocument(session: EditSession<ManuscriptValue>): Promise<void> {
    const store = await this.ports.store();
    const stored = await store.getEditorV2Draft?.(this.draft.documentId);
    if (stored === undefined || this.scheduled === null || this.session !== session) return;
    await this.writeRecovery(this.newest, undefined, this.sessionId);
    const reconciled = await reconcilePublishedProse(store, stored, this.fields);
    if (this.session !== session) return;
    session.dispose();
    this.heldSessionId = this.recoveryId;
    this.recoveryId = recoverySessionId();
    this.draft = reconciled;
    this.checkpoint = reconciled.snapshot;
    this.fields = reconciled.document ?? reconciled.original;
    this.take(reconciled.snapshot);
    this.checkpointRevision = null;
    this.scheduledRevision = null;
    this.waiting = null;
    this.session = this.makeSession();
    this.update({ title: this.fields.title, phase: 'saved', generation: this.view.generation + 1, stats: openingStats(reconciled.snapshot) });
  }

  private makeSession(): EditSession<ManuscriptValue> {
    const sessionId = this.sessionId;
    // The count of the copy in the journal, while nothing since may have replaced or removed it.
    let landed: { count: number; unordered: number } | null = null;
    const copies = new RecoveryLane<number>({
      write: async () => {
        // A draft not stored yet has nothing to file a recovery under.
        if (this.draft.transient === true) return;
        const count = this.copyCount;
        const unordered = this.unorderedCopies;
        if (landed !== null && landed.count === count && landed.unordered === unordered) return;
        await this.writeRecovery(this.newest, count, sessionId);
        landed = { count, unordered };
      },
      clear: async (through) => {
        const store = await this.recoveryStore();
        await store.clearEditorV2Recovery?.(this.draft.documentId, sessionId, through);
        if (landed !== null && landed.count <= through) landed = null;
      },
    });
    this.copies = copies;
    const session: EditSession<ManuscriptValue> = new EditSession<ManuscriptValue>({
      save: (value) => this.saveValue(value),
      // Freed space lets the text be stored without another key: the notice promises saving resumes on its own.
      resumeAfter: localSaveResume,
      // A conflict's notice stays while the writer's text set aside by it waits to be reviewed.
      onState: (phase) => this.update(phase === 'saved'
        ? { phase, conflict: this.heldSessionId !== null, notice: this.heldSessionId !== null ? this.view.notice : '', storageFull: false }
        : { phase }),
      onError: (error) => {
        if (error instanceof Error && CONFLICT_CODES.includes(error.message)) {
          this.update({ conflict: true, notice: this.ports.translate('editorV2Draft.conflictNotice') });
          this.reconciling = this.takeStoredDocument(session).catch(() => undefined);
        } else if (isDiskFullError(error)) {
          // Told at the first failed write, save or recovery copy; what is typed meanwhile waits in memory.
          this.update({ storageFull: true, notice: this.ports.translate('errors.storage.full') });
        }
      },
      recovery: {
        // The copy of the newest snapshot holds the value, or a newer one.
        write: () => copies.enqueue('write', this.copyCount),
        clear: (value) => copies.enqueue('clear', this.covers.get(value) ?? 0),
      },
    });
    return session;
  }

  private update(change: Partial<ManuscriptView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
