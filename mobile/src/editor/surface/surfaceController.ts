import type { Slice } from 'prosemirror-model';
import { EditorView } from 'prosemirror-view';
import { type WritingAction, writingShortcut } from '@/editor/desktop/writingShortcut';
import { connectProseWritingMenu, toggleProseFullscreen } from '@/editor/desktop/writingMenu';
import { ProseEngine, type SurfaceIdentity } from '@/editor/prose';
import {
  type ProsePosition, type ProseVirtualViewport, captureProseScroll, proseVirtualViewport, restoreProsePosition,
} from '@/editor/viewport';
import { isInsideMacShell, isInsideShell, onFlushRequest } from '@/shell';
import { CHECKPOINT_DELAY_MS, type CheckpointStatus, POSITION_REPORT_DELAY_MS } from './checkpointStatus';
import { runWritingAction } from './writingActions';
import { pasteChoice } from './pasteChoice';
import { renderedTextSettled } from './renderedText';
import { activeMarks } from './toolState';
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
  /** Shows the preview with this text, or closes it (null). */
  showPreview(text: string | null): void;
}

/** Frames a composition's end waits for the rendered text to match before it is settled anyway. */
const SETTLE_FRAME_LIMIT = 30;

const NAVIGATION_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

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
  private previewOpen: { position: ProsePosition; scrollTop: number } | null = null;
  private stopRestore: (() => void) | null = null;
  private readonly disposers: (() => void)[] = [];
  private readonly viewport: ProseVirtualViewport;
  private closed = false;

  constructor(private readonly host: SurfaceHost, identity: SurfaceIdentity, initial: unknown, position?: ProsePosition) {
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
      nodeViews: this.viewport.nodeViews(this.engine.state.schema),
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
      handlePaste: (_view, event, slice) => this.onPaste(event, slice),
      handleDOMEvents: {
        keydown: (_view, event) => this.onKeyDown(event),
        beforeinput: (_view, event) => this.onBeforeInput(event),
        pointerdown: () => this.onPointerDown(),
        compositionstart: () => this.onCompositionStart(),
        compositionend: () => this.onCompositionEnd(),
        blur: () => this.onBlur(),
        click: (_view, event) => this.onClick(event),
      },
    });
    this.disposers.push(this.engine.subscribe((changed) => this.onEngineChange(changed)));
    this.viewport.attach(this.view);
    this.disposers.push(() => this.viewport.destroy());
    const onScroll = () => this.schedulePosition();
    host.scroller.addEventListener('scroll', onScroll);
    this.disposers.push(() => host.scroller.removeEventListener('scroll', onScroll));
    const onPageHide = () => void this.checkpoint(this.capturePosition());
    window.addEventListener('pagehide', onPageHide);
    this.disposers.push(() => window.removeEventListener('pagehide', onPageHide));
    // The shell waits for this before the window goes, so typed text is stored first.
    this.disposers.push(onFlushRequest(() => this.checkpoint(this.capturePosition())));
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

  /** Stores the current document through the host when it changed; reports the position either way. */
  async checkpoint(position?: ProsePosition): Promise<void> {
    if (this.checkpointTimer !== null) {
      clearTimeout(this.checkpointTimer);
      this.checkpointTimer = null;
    }
    const snapshot = this.engine.snapshot();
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
    // seam: pasted picture files are imported once picture import arrives with the editor tool dialogs.
    if (event.clipboardData.files.length > 0) return false;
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

  private onPointerDown(): boolean {
    this.raiseIntent();
    this.engine.clearParagraphEnter();
    this.engine.clearTypingIntent();
    return false;
  }

  private onCompositionStart(): boolean {
    this.engine.composition(true);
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
    if (this.engine.dirty) this.scheduleCheckpoint();
  }

  private onBlur(): boolean {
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
      let target: string;
      try {
        target = decodeURIComponent(href.slice(1));
      } catch {
        return true;
      }
      const id = target.startsWith('block:') ? target.slice(6) : target;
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
    runWritingAction(this.engine, action as WritingAction);
    this.view.focus();
  }

  /** Runs the engine's history and gives the editor focus back. */
  history(kind: 'undo' | 'redo'): boolean {
    const done = this.engine.history(kind);
    this.view.focus();
    return done;
  }

  /** Opens the preview with the document's text, or closes it and puts the writer back where they were. */
  togglePreview(): void {
    if (this.previewOpen === null) {
      if (this.engine.lifetime.isComposing) return;
      const position = this.capturePosition();
      this.reportPosition(position);
      this.previewOpen = { position, scrollTop: this.host.scroller.scrollTop };
      this.host.showPreview(this.engine.state.doc.textBetween(0, this.engine.state.doc.content.size, '\n'));
      void Promise.resolve(this.host.inputs().onPreviewChange?.(true)).catch(() => undefined);
      return;
    }
    const { position, scrollTop } = this.previewOpen;
    this.previewOpen = null;
    this.host.showPreview(null);
    this.selectSafely(position.anchor, position.head);
    this.view.focus();
    this.host.scroller.scrollTop = scrollTop;
    void Promise.resolve(this.host.inputs().onPreviewChange?.(false)).catch(() => undefined);
  }

  /** Whether the preview is showing. */
  get previewing(): boolean {
    return this.previewOpen !== null;
  }

  /** Ends the surface: one last checkpoint with the position from just before, then everything is released. */
  teardown(): Promise<void> {
    const position = this.capturePosition();
    if (this.positionTimer !== null) clearTimeout(this.positionTimer);
    this.positionTimer = null;
    const last = this.checkpoint(position);
    this.closed = true;
    this.stopRestore?.();
    for (const dispose of this.disposers.splice(0)) dispose();
    this.engine.close();
    this.view.destroy();
    return last;
  }
}
