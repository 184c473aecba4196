import { Fragment, type Node as ProseNode, type Slice } from 'prosemirror-model';
import { EditorView } from 'prosemirror-view';
import { type EditCapture, type EditScope, createEditScope } from '@/kit/editScope';
import { prepareProseImageFiles } from '@/editor/manuscript/prepareProseImageFiles';
import { serializeProseDocument, readMarkdownDocument } from './documentText';
import { CharacterView } from './characterView';
import { ImageView } from './imageView';
import { type WritingAction, writingShortcut } from '@/editor/desktop/writingShortcut';
import { connectProseWritingMenu, toggleProseFullscreen } from '@/editor/desktop/writingMenu';
import { type ProseBookmark, ProseEngine, type ProseSnapshot, proseSnapshot, type SurfaceIdentity } from '@/editor/prose';
import {
  type ProsePosition, type ProseVirtualViewport, type ScrollAnchor, captureProseScroll, proseVirtualViewport, restoreProsePosition,
  restoreProseScroll,
} from '@/editor/viewport';
import { isInsideMacShell, isInsideShell, onFlushRequest } from '@/shell';
import { CHECKPOINT_DELAY_MS, type CheckpointStatus, POSITION_REPORT_DELAY_MS } from './checkpointStatus';
import type { ToolDialogKind } from '@/editor/toolbar';
import { DIALOG_ACTIONS, runWritingAction } from './writingActions';
import { pasteChoice } from './pasteChoice';
import { renderProsePreview } from './previewRender';
import { renderedTextSettled } from './renderedText';
import { activeMarks } from './toolState';
import { PENDING_COMMIT_LIMIT_MS, watchPendingCommit } from './pendingCommit';
import type { SurfaceInputs } from './surfaceInputs';

/** What the controller needs of the component around it. */
export interface SurfaceHost {
  /** The element the editable view is mounted in. */
  readonly mount: HTMLElement;
  /** The scrolling element around the header and the editable root. */
  readonly scroller: HTMLElement;
  /** The component's current inputs. */
  inputs(): SurfaceInputs;
  /** Shows a new checkpoint status. */
  showStatus(status: CheckpointStatus): void;
  /** The preview's scrolling element, shown instead of the scroller while the preview is open. */
  readonly preview: HTMLElement;
  /** Opens a tool dialog over the editor. */
  openDialog?(kind: ToolDialogKind): void;
}

/** Frames a composition's end waits for the rendered text to match before it is settled anyway. */
const SETTLE_FRAME_LIMIT = 30;

const NAVIGATION_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

/** The preview while open: where the writer was, and where the preview itself stood when it opened. */
interface OpenPreview {
  position: ProsePosition;
  focus: EditCapture | null;
  bookmark: ProseBookmark;
  anchor: ScrollAnchor | undefined;
  scrollTop: number;
  scrollLeft: number;
  previewTop: number;
  previewLeft: number;
}

/** The block id an internal link "#…" names ("block:" dropped), or null when it cannot be decoded. */
function blockTarget(href: string): string | null {
  let target: string;
  try {
    target = decodeURIComponent(href.slice(1));
  } catch {
    return null;
  }
  return target.startsWith('block:') ? target.slice(6) : target;
}

/** Lets the page's own tasks run before a settling check reads the rendered text. */
const afterTask = (run: () => void) => setTimeout(run, 0);

/**
 * One mounted editor: the engine in an editable view, browser input turned into engine operations, the
 * checkpoints and position reports to the host, and the writing actions. Lives for one surface identity.
 */
export class SurfaceController {
  readonly engine: ProseEngine;
  readonly view: EditorView;
  /** Raised by every writer action that makes deferred work stale. */
  intent = 0;
  private status: CheckpointStatus = 'saved';
  private checkpointTimer: ReturnType<typeof setTimeout> | null = null;
  private positionTimer: ReturnType<typeof setTimeout> | null = null;
  private paragraphFlag = false;
  private settleRequested = false;
  private settleChecks = 0;
  private previewOpen: OpenPreview | null = null;
  private stopPreview: (() => void) | null = null;
  /** Where the preview draws the document. */
  private readonly previewRoot: HTMLElement;
  /** The surface's own edit scope: its editor is the target, named by the surface id. */
  readonly scope: EditScope = createEditScope();
  private readonly scopeId: string;
  private stopRestore: (() => void) | null = null;
  private readonly characterViews = new Set<CharacterView>();
  private readonly disposers: (() => void)[] = [];
  private readonly viewport: ProseVirtualViewport;
  private closed = false;
  private picturesBusy = false;
  private insertedPicture: { intent: number } | null = null;

  constructor(private readonly host: SurfaceHost, identity: SurfaceIdentity, initial: unknown, position?: ProsePosition) {
    this.scopeId = identity.surfaceId;
    host.preview.hidden = true;
    this.previewRoot = host.preview.appendChild(document.createElement('div'));
    this.previewRoot.dataset.proseBlockRoot = 'true';
    this.previewRoot.className = 'tavrin-preview-root';
    this.viewport = proseVirtualViewport(
      host.scroller,
      () => this.engine.lifetime.isComposing || this.view.composing,
      host.inputs().virtualize !== false,
    );
    this.engine = new ProseEngine(identity, initial === undefined ? undefined : ProseEngine.read(initial),
      [this.viewport.plugin, this.viewport.layoutPlugin]);
    if (position !== undefined) this.selectSafely(position.anchor, position.head);
    const labels = host.inputs().labels ?? {};
    const hasHeading = host.inputs().documentHeading !== undefined;
    const typed = host.inputs().typography !== undefined;
    this.view = new EditorView(host.mount, {
      state: this.engine.state,
      attributes: {
        role: 'textbox',
        'aria-label': labels['Editor v2 body'] ?? 'Editor v2 body',
        'aria-multiline': 'true',
        spellcheck: 'true',
        style: [
          `min-height:${hasHeading ? '0' : '60vh'}`, 'outline:none', 'white-space:pre-wrap', 'overflow-wrap:anywhere',
          'padding:16px', `line-height:${typed ? 'inherit' : '1.7'}`,
        ].join(';'),
      },
      dispatchTransaction: (transaction) => {
        const flag = this.paragraphFlag;
        if (transaction.docChanged) this.paragraphFlag = false;
        this.engine.dispatchInput(transaction, flag);
        this.settle();
      },
      nodeViews: {
        // Top-level blocks are the viewport's (stand-ins while far away); pictures inside them are ours.
        ...this.viewport.nodeViews(this.engine.state.schema),
        character: (node) => new CharacterView(node, {
          characters: () => this.host.inputs().characters ?? [],
          resolveImage: (source) => Promise.resolve(this.host.inputs().resolveImage?.(source) ?? null),
        }, this.characterViews),
        image: (node, view, getPos) => new ImageView(node, view, getPos, {
          resolveImage: (source) => Promise.resolve(this.host.inputs().resolveImage?.(source) ?? source),
          labels: () => this.host.inputs().labels ?? {},
          onLoaded: (image) => this.revealLoadedPicture(image),
        }),
      },
      handlePaste: (_view, event, slice) => this.onPaste(event, slice),
      handleDrop: (view, event, _slice, moved) => this.onDrop(view, event, moved),
      handleDOMEvents: {
        keydown: (_view, event) => this.onKeyDown(event),
        beforeinput: (_view, event) => this.onBeforeInput(event),
        pointerdown: () => this.onPointerDown(),
        compositionstart: () => this.onCompositionStart(),
        compositionend: () => this.onCompositionEnd(),
        focus: () => {
          this.scope.focus(this.scopeId);
          return false;
        },
        blur: () => this.onBlur(),
        click: (_view, event) => this.onClick(event),
      },
    });
    this.disposers.push(this.scope.register(this.scopeId, {
      focus: () => this.view.focus(),
      undo: () => void this.history('undo'),
      redo: () => void this.history('redo'),
    }));
    const onPreviewClick = (event: MouseEvent) => this.onPreviewClick(event);
    host.preview.addEventListener('click', onPreviewClick);
    this.disposers.push(() => host.preview.removeEventListener('click', onPreviewClick));
    this.disposers.push(this.engine.subscribe((changed) => this.onEngineChange(changed)));
    this.viewport.attach(this.view);
    this.disposers.push(() => this.viewport.destroy());
    const onScroll = () => this.schedulePosition();
    host.scroller.addEventListener('scroll', onScroll);
    this.disposers.push(() => host.scroller.removeEventListener('scroll', onScroll));
    const onPageHide = () => void this.checkpoint(this.capturePosition(), true);
    window.addEventListener('pagehide', onPageHide);
    this.disposers.push(() => window.removeEventListener('pagehide', onPageHide));
    // The shell waits for this before the window goes, so typed text is stored first; a syllable the input
    // method ended as the window lost focus, and commits a moment later, is waited for.
    const commits = watchPendingCommit(this.view.dom);
    this.disposers.push(() => commits.stop());
    this.disposers.push(onFlushRequest(async () => {
      await commits.settled(PENDING_COMMIT_LIMIT_MS);
      if (!this.closed) await this.checkpoint(this.capturePosition(), true);
    }));
    this.disposers.push(connectProseWritingMenu(
      host.inputs().richTools === true,
      (action) => this.runAction(action),
      () => this.view.hasFocus() && this.previewOpen === null,
    ));
    if (position !== undefined) {
      const focused = document.activeElement;
      if (host.inputs().interactionEpoch === undefined && (focused === null || focused === document.body)) this.view.focus();
      this.stopRestore = restoreProsePosition(host.scroller, position);
    }
    this.publishTools();
  }

  /** The checkpoint status shown now. */
  get currentStatus(): CheckpointStatus {
    return this.status;
  }

  private selectSafely(anchor: number, head: number): void {
    const size = this.engine.state.doc.content.size;
    if (anchor <= size && head <= size) this.engine.select(anchor, head);
  }

  private setStatus(status: CheckpointStatus): void {
    if (this.closed) return;
    this.status = status;
    this.host.showStatus(status);
    void Promise.resolve(this.host.inputs().onStatusChange?.(status)).catch(() => undefined);
  }

  private publishTools(): void {
    const marks = activeMarks(this.engine.state);
    void Promise.resolve(this.host.inputs().onToolState?.({ marks })).catch(() => undefined);
  }

  private onEngineChange(changed: boolean): void {
    this.view.updateState(this.engine.state);
    this.viewport.changed();
    this.schedulePosition();
    this.publishTools();
    if (!changed) return;
    this.setStatus('pending');
    this.scheduleCheckpoint();
  }

  private scheduleCheckpoint(): void {
    // Not restarted by further changes: a writer who keeps typing gets a checkpoint about every 600 ms.
    this.checkpointTimer ??= setTimeout(() => {
      this.checkpointTimer = null;
      void this.checkpoint();
    }, CHECKPOINT_DELAY_MS);
  }

  /**
   * Stores the current document through the host when it changed; reports the position either way. A
   * checkpoint made while an input composition is open waits for its end, unless it is the `last` one
   * (the window closing, the page going, the editor left): that stores the text as it stands, the syllable
   * being composed included, since nothing would store it later.
   */
  async checkpoint(position?: ProsePosition, last = false): Promise<void> {
    if (this.checkpointTimer !== null) {
      clearTimeout(this.checkpointTimer);
      this.checkpointTimer = null;
    }
    const snapshot = last ? this.lastSnapshot() : this.engine.snapshot();
    if (snapshot === null) return;
    if (!this.engine.dirty) {
      this.reportPosition(position);
      this.setStatus('saved');
      return;
    }
    this.setStatus('saving');
    try {
      await this.host.inputs().onCheckpoint?.(snapshot);
      this.engine.acknowledge(snapshot.revision);
      this.reportPosition(position);
      this.setStatus(this.engine.dirty ? 'pending' : 'saved');
    } catch {
      this.setStatus('error');
    }
  }

  // The document as it stands even while a composition is open: the view has already handed the engine
  // what the input method shows, so the engine's text holds the syllable being composed.
  private lastSnapshot(): ProseSnapshot | null {
    const snapshot = this.engine.snapshot();
    if (snapshot !== null || this.engine.lifetime.isClosed || !this.engine.lifetime.isComposing) return snapshot;
    return proseSnapshot(this.engine.state.doc, this.engine.lifetime.currentRevision);
  }

  /** Where the writer is now: caret, scroll offset and anchor, whether at the end. */
  capturePosition(): ProsePosition {
    const { anchor, head } = this.engine.state.selection;
    if (this.previewOpen !== null) return { ...this.previewOpen.position, anchor, head, capturedAt: Date.now() };
    const scroller = this.host.scroller;
    const position: ProsePosition = { anchor, head, scrollTop: Math.max(0, scroller.scrollTop), capturedAt: Date.now() };
    const viewport = captureProseScroll(scroller);
    if (viewport !== undefined) position.viewport = viewport;
    position.atBottom = scroller.scrollTop > 0 && scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop <= 2;
    return position;
  }

  private schedulePosition(): void {
    if (this.closed) return;
    if (this.positionTimer !== null) clearTimeout(this.positionTimer);
    this.positionTimer = setTimeout(() => {
      this.positionTimer = null;
      this.reportPosition();
    }, POSITION_REPORT_DELAY_MS);
  }

  private reportPosition(position?: ProsePosition): void {
    if (this.engine.lifetime.isComposing) return;
    const report = position ?? this.capturePosition();
    void Promise.resolve(this.host.inputs().onPositionChange?.(report)).catch(() => undefined);
  }

  private raiseIntent(): void {
    this.intent += 1;
  }

  /** A press or focus outside the text (the document header, a new interaction): deferred work is stale. */
  cancelIntent(): void {
    this.scope.cancelIntent();
    this.raiseIntent();
  }

  private onKeyDown(event: KeyboardEvent): boolean {
    if (event.isComposing || this.engine.lifetime.isComposing) return false;
    if (event.key === 'Enter') {
      if (event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return false;
      if (this.engine.paragraphEnter(event.repeat)) {
        event.preventDefault();
        if (!event.repeat) this.raiseIntent();
        return true;
      }
      return false;
    }
    if (!event.repeat) {
      const action = writingShortcut(event);
      if (action === 'fullscreen') {
        if (isInsideShell()) {
          event.preventDefault();
          void toggleProseFullscreen().catch(() => undefined);
          return true;
        }
      } else if (action !== undefined && this.host.inputs().richTools === true && !isInsideMacShell()) {
        event.preventDefault();
        this.runAction(action);
        return true;
      }
    }
    if (NAVIGATION_KEYS.has(event.key)) {
      this.raiseIntent();
      this.engine.clearParagraphEnter();
      this.engine.clearTypingIntent();
    }
    return false;
  }

  private onBeforeInput(event: InputEvent): boolean {
    this.raiseIntent();
    if (event.inputType === 'insertParagraph') this.paragraphFlag = true;
    if (!event.cancelable || this.engine.lifetime.isComposing) return false;
    const text = event.dataTransfer?.getData('text/plain') ?? event.data ?? '';
    const multiLine = ['insertFromPaste', 'insertText', 'insertReplacementText'].includes(event.inputType)
      && (event.inputType === 'insertFromPaste' || /[\r\n]/.test(text));
    if (event.inputType === 'insertParagraph') {
      if (this.engine.paragraphEnter(false)) {
        event.preventDefault();
        return true;
      }
      return false;
    }
    if (multiLine && text !== '') {
      this.engine.paste(text.replace(/\r\n?/g, '\n'));
      event.preventDefault();
      return true;
    }
    return false;
  }

  private onPaste(event: ClipboardEvent, parsed: Slice): boolean {
    if (this.engine.lifetime.isComposing || event.clipboardData === null) return false;
    if (event.clipboardData.files.length > 0) {
      event.preventDefault();
      void this.importPictures([...event.clipboardData.files]);
      return true;
    }
    const { $from, $to } = this.engine.state.selection;
    const html = event.clipboardData.getData('text/html');
    const plain = event.clipboardData.getData('text/plain');
    const choice = pasteChoice({
      slice: html === '' ? null : parsed,
      plain,
      richTools: this.host.inputs().richTools === true,
      inCodeBlock: Boolean($from.parent.type.spec.code) && $from.sameParent($to),
    });
    event.preventDefault();
    if (choice === 'plain') this.engine.paste(plain.replace(/\r\n?/g, '\n'));
    else this.engine.pasteSlice(parsed, undefined, choice === 'inline-slice');
    return true;
  }

  private onDrop(view: EditorView, event: DragEvent, moved: boolean): boolean {
    const files = [...(event.dataTransfer?.files ?? [])];
    if (moved || files.length === 0 || this.host.inputs().importImages === undefined) return false;
    event.preventDefault();
    const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
    if (at !== null) this.engine.select(at.pos);
    void this.importPictures(files);
    return true;
  }

  /** Stores dropped or pasted picture files and puts them at the selection they were given for. */
  async importPictures(files: readonly File[]): Promise<void> {
    const importImages = this.host.inputs().importImages;
    if (importImages === undefined || this.engine.lifetime.isComposing || this.picturesBusy) return;
    this.picturesBusy = true;
    const bookmark = this.engine.bookmark();
    const { from, to } = this.engine.state.selection;
    const selected = this.engine.state.doc.textBetween(from, to, '\n');
    const intent = this.intent;
    const still = () => !this.closed && this.intent === intent;
    try {
      const dataUrls = await prepareProseImageFiles(files);
      if (!still()) return;
      const images = await importImages(dataUrls);
      if (!still()) return;
      const result = this.engine.insertImages(images, bookmark, selected);
      if (result === 'rejected') this.setStatus('error');
      else if (result === 'applied') this.insertedPicture = { intent: this.intent };
    } catch {
      this.setStatus('error');
    } finally {
      this.picturesBusy = false;
    }
  }

  // A picture just inserted, once loaded, is scrolled to lie at least 16 px inside the content's edges.
  private revealLoadedPicture(image: ImageView): void {
    const inserted = this.insertedPicture;
    if (inserted === null || this.closed || this.previewOpen !== null || this.engine.lifetime.isComposing) return;
    const { selection } = this.engine.state;
    if (inserted.intent !== this.intent || !selection.empty || selection.$from.nodeBefore !== image.current || !this.view.hasFocus()) return;
    this.insertedPicture = null;
    const box = image.dom.getBoundingClientRect();
    const frame = this.host.scroller.getBoundingClientRect();
    if (box.top < frame.top + 16) this.host.scroller.scrollTop -= frame.top + 16 - box.top;
    else if (box.bottom > frame.bottom - 16) this.host.scroller.scrollTop += box.bottom - (frame.bottom - 16);
  }

  /**
   * Runs a document action of the "More tools" panel or a tool: pictures, block moves and the clipboard here,
   * any other through the host, whose answered snapshot replaces the document. Nothing while composing.
   */
  /** Presents every speaker in the text again, after the book's characters changed. */
  presentCharacters(): void {
    for (const view of this.characterViews) view.present();
  }

  async documentAction(name: string): Promise<void> {
    if (this.engine.lifetime.isComposing) return;
    const focused = this.scope.capture();
    try {
      switch (name) {
        case 'Image':
          await this.pickPictures();
          break;
        case 'MoveUp':
        case 'MoveDown':
          this.engine.moveBlock(name === 'MoveUp' ? -1 : 1);
          break;
        case 'Copy':
        case 'Cut':
          await this.copySelection(name === 'Cut');
          break;
        case 'Paste':
          await this.pasteClipboard();
          break;
        default:
          await this.hostAction(name);
      }
    } catch {
      this.setStatus('error');
    }
    if (!['AI', 'Dictation', 'Character'].includes(name) && !this.closed
      && (document.activeElement === null || document.activeElement === document.body)) this.scope.restore(focused);
  }

  private async pickPictures(): Promise<void> {
    const pickImages = this.host.inputs().pickImages;
    if (pickImages === undefined || this.picturesBusy) return;
    this.picturesBusy = true;
    const bookmark = this.engine.bookmark();
    const intent = this.intent;
    try {
      const images = await pickImages();
      if (this.closed || this.intent !== intent || images.length === 0) return;
      if (this.engine.insertImages(images, bookmark) === 'rejected') this.setStatus('error');
    } finally {
      this.picturesBusy = false;
    }
  }

  private async copySelection(cut: boolean): Promise<void> {
    const { selection, doc } = this.engine.state;
    if (selection.empty) return;
    const content = selection.content().content;
    const inline = content.childCount > 0 && content.firstChild?.isInline === true;
    const body = inline ? Fragment.from(doc.type.schema.nodes.paragraph.create(null, content)) : content;
    const markdown = serializeProseDocument(doc, doc.type.create(doc.attrs, body));
    await this.writeClipboard(markdown);
    if (cut && !this.closed) this.engine.replaceSelection('', undefined, doc.textBetween(selection.from, selection.to, '\n'));
  }

  private async writeClipboard(text: string): Promise<void> {
    const port = this.host.inputs().clipboard;
    if (port !== undefined) await port('copy', text);
    else await navigator.clipboard.writeText(text);
  }

  private async pasteClipboard(): Promise<void> {
    const port = this.host.inputs().clipboard;
    const intent = this.intent;
    const text = port !== undefined ? await port('paste', '') : await navigator.clipboard.readText();
    if (this.closed || this.intent !== intent || !text) return;
    if (/\[\^[^\]\s]+\]:/.test(text)) this.engine.pasteRich(readMarkdownDocument(text));
    else this.engine.paste(text.replace(/\r\n?/g, '\n'));
  }

  private async hostAction(name: string): Promise<void> {
    const handler = this.host.inputs().onDocumentAction;
    const snapshot = this.engine.snapshot();
    if (handler === undefined || snapshot === null) return;
    const { from, to } = this.engine.state.selection;
    const before: ProseNode = this.engine.state.doc;
    const answer = await handler(name, snapshot, { from, to, text: before.textBetween(from, to, '\n') });
    if (answer === null || answer === undefined || this.closed) return;
    if (!this.engine.replaceDocument(answer, snapshot.revision, before)) this.setStatus('error');
  }

  private onPointerDown(): boolean {
    this.raiseIntent();
    this.engine.clearParagraphEnter();
    this.engine.clearTypingIntent();
    return false;
  }

  private onCompositionStart(): boolean {
    this.engine.composition(true);
    this.scope.composition(this.scopeId, true);
    return false;
  }

  private onCompositionEnd(): boolean {
    afterTask(() => {
      this.settleRequested = true;
      this.settle();
    });
    return false;
  }

  // Leaves composition mode only once the view has settled and shows exactly the engine's text; a view
  // that never matches (a node drawn unlike its text) is settled after a bounded number of frames.
  private settle(): void {
    if (!this.settleRequested || this.closed) return;
    if (this.view.composing || !renderedTextSettled(this.view, this.engine.state.doc)) {
      if (this.settleChecks < SETTLE_FRAME_LIMIT) {
        this.settleChecks += 1;
        requestAnimationFrame(() => this.settle());
        return;
      }
    }
    this.settleChecks = 0;
    this.settleRequested = false;
    this.engine.composition(false);
    this.scope.composition(this.scopeId, false);
    if (this.engine.dirty) this.scheduleCheckpoint();
  }

  private onBlur(): boolean {
    this.scope.blur(this.scopeId);
    this.engine.clearParagraphEnter();
    void this.checkpoint();
    return false;
  }

  private onClick(event: MouseEvent): boolean {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (link === null) return false;
    event.preventDefault();
    if (!(event.metaKey || event.ctrlKey)) return true;
    const href = link.getAttribute('href') ?? '';
    if (href.startsWith('#')) {
      const id = blockTarget(href);
      if (id === null) return true;
      const at = this.engine.blockPosition(id);
      if (at !== null) {
        this.engine.select(at + 1);
        this.view.focus();
        this.view.dom.querySelector(`[data-block-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'nearest' });
      }
      return true;
    }
    void Promise.resolve(this.host.inputs().onOpenLink?.(href)).catch(() => undefined);
    return true;
  }

  /** Runs a writing action from the menu, a shortcut or a tool; only with rich tools and never while composing. */
  runAction(action: string): void {
    if (this.host.inputs().richTools !== true || this.engine.lifetime.isComposing) return;
    const dialog = DIALOG_ACTIONS.get(action);
    if (dialog !== undefined) {
      // The dialog takes focus itself and gives it back when it closes.
      this.host.openDialog?.(dialog);
      return;
    }
    runWritingAction(this.engine, action as WritingAction);
    this.view.focus();
  }

  /** Runs the engine's history and gives the editor focus back. */
  history(kind: 'undo' | 'redo'): boolean {
    const done = this.engine.history(kind);
    this.view.focus();
    return done;
  }

  /** Opens the preview of the document, or closes it and puts the writer back where they were. */
  togglePreview(): void {
    if (this.previewOpen === null) this.openPreview();
    else this.closePreview();
  }

  private openPreview(): void {
    if (this.engine.lifetime.isComposing) return;
    const position = this.capturePosition();
    this.reportPosition(position);
    const scroller = this.host.scroller;
    const anchor = captureProseScroll(scroller);
    this.previewOpen = {
      position, focus: this.scope.capture(), bookmark: this.engine.bookmark(), anchor,
      scrollTop: scroller.scrollTop, scrollLeft: scroller.scrollLeft, previewTop: 0, previewLeft: 0,
    };
    const { doc } = this.engine.state;
    this.previewRoot.textContent = doc.textBetween(0, doc.content.size, '\n');
    scroller.hidden = true;
    this.host.preview.hidden = false;
    this.drawPreview(anchor);
    this.previewOpen.previewTop = this.host.preview.scrollTop;
    this.previewOpen.previewLeft = this.host.preview.scrollLeft;
    void Promise.resolve(this.host.inputs().onPreviewChange?.(true)).catch(() => undefined);
  }

  /** Draws the preview again (new characters or presentation), keeping its own place. */
  refreshPreview(): void {
    if (this.previewOpen !== null) this.drawPreview(captureProseScroll(this.host.preview));
  }

  private drawPreview(anchor: ScrollAnchor | undefined): void {
    this.stopPreview?.();
    this.stopPreview = null;
    const inputs = this.host.inputs();
    const { doc } = this.engine.state;
    if (inputs.richTools === true) {
      this.stopPreview = renderProsePreview(this.previewRoot, doc, {
        characters: inputs.characters ?? [],
        resolveImage: (source) => Promise.resolve(inputs.resolveImage?.(source) ?? source),
        dialogueStyle: inputs.readingPresentation?.dialogueStyle,
      });
    } else {
      this.previewRoot.textContent = doc.textBetween(0, doc.content.size, '\n');
    }
    if (anchor !== undefined) restoreProseScroll(this.host.preview, anchor);
  }

  private closePreview(): void {
    const open = this.previewOpen;
    if (open === null) return;
    const preview = this.host.preview;
    const scroller = this.host.scroller;
    let anchor: ScrollAnchor | undefined;
    let atBottom = false;
    if (Math.abs(preview.scrollTop - open.previewTop) > 1 || Math.abs(preview.scrollLeft - open.previewLeft) > 1) {
      anchor = captureProseScroll(preview);
      atBottom = preview.scrollHeight - preview.clientHeight - preview.scrollTop < 2;
    }
    this.previewOpen = null;
    this.stopPreview?.();
    this.stopPreview = null;
    this.previewRoot.replaceChildren();
    preview.hidden = true;
    scroller.hidden = false;
    this.scope.restore(open.focus);
    const selection = this.engine.mappedSelection(open.bookmark);
    if (selection !== null) this.selectSafely(selection.anchor, selection.head);
    this.view.focus();
    scroller.scrollTop = open.scrollTop;
    scroller.scrollLeft = open.scrollLeft;
    if (anchor !== undefined) restoreProseScroll(scroller, anchor);
    if (atBottom) scroller.scrollTop = scroller.scrollHeight;
    void Promise.resolve(this.host.inputs().onPreviewChange?.(false)).catch(() => undefined);
  }

  // Links in the preview: an internal target scrolls to its block, any other goes to the host.
  private onPreviewClick(event: MouseEvent): void {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (link === null) return;
    event.preventDefault();
    const href = link.getAttribute('href') ?? '';
    if (!href.startsWith('#')) {
      void Promise.resolve(this.host.inputs().onOpenLink?.(href)).catch(() => undefined);
      return;
    }
    const id = blockTarget(href);
    if (id !== null) this.previewRoot.querySelector(`[data-block-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'nearest' });
  }

  /** Whether the preview is showing. */
  get previewing(): boolean {
    return this.previewOpen !== null;
  }

  /** Ends the surface: one last checkpoint with the position from just before, then everything is released. */
  teardown(): Promise<void> {
    const position = this.capturePosition();
    // The next identity's editor starts with its text shown and a preview element of its own.
    this.stopPreview?.();
    this.previewRoot.remove();
    this.host.preview.hidden = true;
    this.host.scroller.hidden = false;
    if (this.positionTimer !== null) clearTimeout(this.positionTimer);
    this.positionTimer = null;
    const last = this.checkpoint(position, true);
    this.closed = true;
    this.stopRestore?.();
    for (const dispose of this.disposers.splice(0)) dispose();
    this.engine.close();
    this.view.destroy();
    return last;
  }
}
