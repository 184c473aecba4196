import type { WorkspacePanel } from './ProseV2Workspace';
import type { Node as ProseNode } from 'prosemirror-model';
import type { ProseBookmark, SurfaceIdentity } from '@/editor/prose';
import { readMarkdownDocument } from './documentText';
import type { SurfaceController } from './surfaceController';
import type { SurfaceCapture, WritingCommand, WritingCommandResult } from './surfaceInputs';

/** Most captures a surface keeps; the oldest goes first. */
export const CAPTURE_LIMIT = 128;
/** Most command ids remembered as done. */
export const PROCESSED_LIMIT = 128;
/** Most dictation runs remembered; the oldest goes first. */
export const DICTATION_RUN_LIMIT = 16;

// What one dictation run has written so far, so a newer transcript replaces it in place as the same undo step.
interface DictationRun {
  bookmark: ProseBookmark;
  text: string;
  intent: number;
  startedAt: number;
}

interface KeptCapture {
  capture: SurfaceCapture;
  selection: ProseBookmark;
  block: ProseBookmark;
  intent: number;
  doc: ProseNode;
}

function sameIdentity(a: SurfaceIdentity, b: SurfaceIdentity): boolean {
  return a.documentId === b.documentId && a.surfaceId === b.surfaceId && a.sessionEpoch === b.sessionEpoch;
}

/** What the surface does for a "tool" command beyond the writing actions: preview, history. */
export interface ToolPorts {
  togglePreview(): void;
  /** Opens or closes the "More tools" panel. */
  toggleMore?(): void;
  /** Opens a workspace panel, or closes it when it is the one open. */
  requestPanel?(panel: WorkspacePanel): void;
}

/**
 * Executes the writing session's commands on one mounted surface, each id once, and keeps the captures they
 * refer to. A capture stops being usable once its selection no longer maps or the writer acted since.
 */
export class SurfaceCommands {
  private readonly captures = new Map<string, KeptCapture>();
  private readonly processed: number[] = [];
  private readonly runs = new Map<string, DictationRun>();
  private count = 0;

  constructor(private readonly surface: SurfaceController, private readonly ports: ToolPorts) {}

  /** Runs every command of `commands` not run before, in order, handing each result to `answer`. */
  async run(commands: readonly WritingCommand[], answer: (result: WritingCommandResult) => void): Promise<void> {
    for (const command of commands) {
      if (this.processed.includes(command.id)) continue;
      this.processed.push(command.id);
      if (this.processed.length > PROCESSED_LIMIT) this.processed.shift();
      let result: WritingCommandResult;
      try {
        result = await this.execute(command);
      } catch {
        result = { id: command.id, applied: false };
      }
      answer(result);
    }
  }

  /** Takes a capture of the current selection; none while composing. */
  capture(): SurfaceCapture | undefined {
    const engine = this.surface.engine;
    const snapshot = engine.snapshot();
    if (snapshot === null) return undefined;
    const state = engine.state;
    const { from, to, $from } = state.selection;
    const blockFrom = $from.start();
    const blockTo = $from.end();
    this.count += 1;
    const capture: SurfaceCapture = {
      id: `${engine.lifetime.identity.sessionEpoch}-${this.count}`,
      snapshot, from, to,
      text: state.doc.textBetween(from, to, '\n'),
      blockFrom, blockTo,
      blockText: state.doc.textBetween(blockFrom, blockTo, '\n'),
      blockId: $from.depth > 0 ? ($from.node(1).attrs.id as string | null | undefined) ?? null : null,
    };
    this.captures.set(capture.id, {
      capture, selection: engine.bookmark(), block: engine.bookmarkRange(blockFrom, blockTo), intent: this.surface.intent, doc: state.doc,
    });
    if (this.captures.size > CAPTURE_LIMIT) this.captures.delete(this.captures.keys().next().value as string);
    return capture;
  }

  private async execute(command: WritingCommand): Promise<WritingCommandResult> {
    const engine = this.surface.engine;
    const refuse = (reason: 'INPUT_BUSY' | 'CAPTURE_EXPIRED'): WritingCommandResult => ({ id: command.id, applied: false, reason });
    if (engine.lifetime.isClosed || engine.lifetime.isComposing) return refuse('INPUT_BUSY');
    if (!sameIdentity(command.identity, engine.lifetime.identity)) return refuse('CAPTURE_EXPIRED');
    const kept = command.captureId === undefined ? undefined : this.captures.get(command.captureId);
    const mapped = kept && engine.mappedSelection(kept.selection);
    switch (command.kind) {
      case 'capture': {
        const capture = this.capture();
        return capture ? { id: command.id, applied: true, capture } : refuse('INPUT_BUSY');
      }
      case 'flush': {
        engine.finishHistoryGroup();
        await this.surface.checkpoint();
        return { id: command.id, applied: !engine.lifetime.isClosed && !engine.dirty };
      }
      case 'undo': {
        if (command.captureId !== undefined && (kept === undefined || !kept.doc.eq(engine.state.doc))) return refuse('CAPTURE_EXPIRED');
        return { id: command.id, applied: this.surface.history('undo') };
      }
      case 'tool': {
        if (command.captureId !== undefined) {
          if (!kept || !mapped || kept.intent !== this.surface.intent) return refuse('CAPTURE_EXPIRED');
          engine.select(mapped.anchor, mapped.head);
        }
        this.tool(command.text ?? '');
        return { id: command.id, applied: true };
      }
      case 'focus': {
        if (!kept || !mapped) return refuse('CAPTURE_EXPIRED');
        if (kept.intent !== this.surface.intent) return { id: command.id, applied: false };
        engine.select(mapped.anchor, mapped.head);
        this.surface.view.focus();
        return { id: command.id, applied: true };
      }
      case 'character': {
        if (!kept || !mapped) return refuse('CAPTURE_EXPIRED');
        return { id: command.id, applied: engine.insertSpeaker(command.text ?? '', kept.selection) === 'applied' };
      }
      case 'dictation':
        return this.dictation(command, kept, refuse);
      case 'ai':
        if (!kept || !mapped) return refuse('CAPTURE_EXPIRED');
        return this.assistantEdit(command, kept);
      default:
        return { id: command.id, applied: false };
    }
  }

  // An assistant's answer, read as Markdown of the body dialect: "append" adds it at the end, "replace-paragraph"
  // puts it in place of the captured block, any other action in place of the captured selection, each only
  // while that text is still as captured. The answer carries a fresh capture, so the assistant's undo is
  // refused once the writer changed anything since.
  private assistantEdit(command: WritingCommand, kept: KeptCapture): WritingCommandResult {
    const engine = this.surface.engine;
    let document;
    try {
      document = readMarkdownDocument(command.text ?? '');
    } catch {
      return { id: command.id, applied: false };
    }
    // Its own undo step, apart from what the writer typed just before.
    engine.finishHistoryGroup();
    const result = command.action === 'append'
      ? engine.appendRich(document)
      : command.action === 'replace-paragraph'
        ? engine.pasteRich(document, kept.block, kept.capture.blockText)
        : engine.pasteRich(document, kept.selection, kept.capture.text);
    if (result !== 'applied') return { id: command.id, applied: false };
    engine.finishHistoryGroup();
    const capture = this.capture();
    return { id: command.id, applied: true, ...(capture ? { capture } : {}) };
  }

  // Writes a transcript at the run's text (else the capture's selection); every later transcript of the run
  // replaces the earlier one and joins its undo step.
  private dictation(
    command: WritingCommand,
    kept: KeptCapture | undefined,
    refuse: (reason: 'CAPTURE_EXPIRED') => WritingCommandResult,
  ): WritingCommandResult {
    const engine = this.surface.engine;
    const runId = command.runId;
    if (runId === undefined) return { id: command.id, applied: false };
    const run = this.runs.get(runId);
    const intent = run ? run.intent : kept?.intent;
    if (intent === undefined || intent !== this.surface.intent) return refuse('CAPTURE_EXPIRED');
    const target = run ? run.bookmark : (kept as KeptCapture).selection;
    const mapped = engine.mappedSelection(target);
    if (!mapped) return refuse('CAPTURE_EXPIRED');
    const text = command.text ?? '';
    const startedAt = run?.startedAt ?? Date.now();
    const expected = run ? run.text : (kept as KeptCapture).capture.text;
    const result = engine.replaceSelection(text, target, expected, { time: startedAt, continued: run !== undefined });
    if (result !== 'applied') return { id: command.id, applied: false };
    this.runs.delete(runId);
    this.runs.set(runId, { bookmark: engine.bookmarkRange(mapped.from, engine.state.selection.to), text, intent: this.surface.intent, startedAt });
    if (this.runs.size > DICTATION_RUN_LIMIT) this.runs.delete(this.runs.keys().next().value as string);
    return { id: command.id, applied: true };
  }

  private tool(name: string): void {
    switch (name) {
      case 'preview':
        this.ports.togglePreview();
        return;
      case 'more':
        this.ports.toggleMore?.();
        return;
      case 'undo':
      case 'redo':
        this.surface.history(name);
        return;
      case 'image':
        this.surface.view.focus();
        void this.surface.documentAction('Image');
        return;
      case 'characters':
        void this.surface.documentAction('Character');
        return;
      case 'archive':
        // The header's history icon opens the archive as the document action does.
        void this.surface.documentAction('Archive');
        return;
      case 'outline':
      case 'source':
      case 'template':
        this.ports.requestPanel?.(name);
        return;
      default:
        this.surface.runAction(name);
    }
  }
}
