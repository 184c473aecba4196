import { DictationError, dictationErrorCode } from './DictationError';
import type { DictationSession } from './DictationService';
import type { RecognitionOptions, RecognizerInspection } from './recognition';

/** Where a dictation stands. */
export type DictationPhase = 'idle' | 'starting' | 'listening' | 'finishing' | 'error';

/** What the screen renders of the dictation controller. */
export interface DictationState {
  phase: DictationPhase;
  /** The latest transcript shown to the user (empty when idle). */
  text: string;
  /** The failure's code; empty unless the phase is "error". */
  error: string;
  available: boolean;
  locales: string[];
  locale: string;
}

/** The editor's mark of the selection that a dictation writes into. */
export interface DictationCapture {
  captureId: string;
  runId: string;
}

/** The editor's answer when it took a text. */
export interface AppliedDictation {
  capture: DictationCapture;
  blockId: string;
}

/** The part of the dictation service the controller uses. */
export interface DictationServicePort {
  inspect(): Promise<RecognizerInspection>;
  start(options: RecognitionOptions, onText?: (text: string) => void): Promise<DictationSession>;
}

/** What the controller's creator gives it: the service and the editor's four operations. */
export interface WritingDictationPorts {
  getService(): Promise<DictationServicePort>;
  capture(): Promise<DictationCapture>;
  apply(capture: DictationCapture, text: string): AppliedDictation | null | undefined | Promise<AppliedDictation | null | undefined>;
  /** Ends the editor's undo group and saves; fails with "document-changed" when not confirmed. */
  flush(): Promise<void>;
  focus(blockId: string): void;
}

/** Locales offered when the recogniser cannot list its own, after the current one. */
export const FALLBACK_DICTATION_LOCALES = [
  'ko-KR', 'en-US', 'ja-JP', 'zh-CN', 'ar-SA', 'he-IL', 'hi-IN', 'th-TH', 'fr-FR', 'es-ES', 'de-DE', 'vi-VN', 'tr-TR', 'uk-UA',
] as const;

// One dictation from its start to its release.
interface Run {
  capture: DictationCapture;
  generation: number;
  appliedText: string;
  session?: DictationSession;
  pendingText?: string;
  applying?: Promise<void>;
  blockId?: string;
  failure?: string;
  finishing: boolean;
  cleanup?: Promise<void>;
}

const isPromise = <T>(value: T | Promise<T>): value is Promise<T> =>
  typeof (value as { then?: unknown } | null | undefined)?.then === 'function';

/**
 * Turns dictation into text of the document being edited: one dictation at a time, its newest
 * transcript replacing the previous one in place, saved and focused at the end. Every start and
 * cancel moves a generation counter, so late answers of an older dictation change nothing.
 */
export class WritingDictation {
  private state: DictationState;
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  private backgroundGeneration: number | undefined;
  private run: Run | undefined;

  /** A controller over `ports` that dictates in `locale` until told otherwise. */
  constructor(
    private readonly ports: WritingDictationPorts,
    locale: string,
  ) {
    this.state = { phase: 'idle', text: '', error: '', available: false, locales: [], locale };
  }

  /** The current state; a new object after every change. */
  snapshot(): DictationState {
    return this.state;
  }

  /** Calls `listener` after every state change until the returned function is called. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Asks the service what it offers. */
  async initialize(): Promise<void> {
    try {
      const inspection = await (await this.ports.getService()).inspect();
      const locales = inspection.locales ?? [...new Set([this.state.locale, ...FALLBACK_DICTATION_LOCALES])];
      this.set({ available: inspection.available, locales });
    } catch {
      this.set({ available: false });
    }
  }

  /** Changes the dictation locale; only between dictations. */
  setLocale(locale: string): void {
    if (this.state.phase === 'idle' || this.state.phase === 'error') this.set({ locale });
  }

  /** Starts a dictation at the editor's selection. */
  async start(): Promise<void> {
    if (this.state.phase !== 'idle' && this.state.phase !== 'error') return;
    this.backgroundGeneration = undefined;
    const generation = ++this.generation;
    this.set({ phase: 'starting', text: '', error: '' });
    try {
      const capture = await this.ports.capture();
      if (this.generation !== generation) return;
      const run: Run = { capture, generation, appliedText: '', finishing: false };
      const previous = this.run;
      this.run = run;
      if (previous) void this.release(previous);

      const service = await this.ports.getService();
      if (!this.isCurrent(run)) return;
      run.session = await service.start({ locale: this.state.locale, processing: 'system' }, (text) =>
        this.receive(run, text),
      );
      if (!this.isCurrent(run) || run.failure !== undefined) {
        await this.release(run);
        return;
      }
      this.set({ phase: 'listening' });
    } catch (error) {
      const code = dictationErrorCode(error);
      if (this.generation === generation) {
        this.set({ phase: 'error', error: code });
      } else if (this.backgroundGeneration === generation && code === 'permission-denied') {
        // The prompt sent the application to the background; the refusal still has to be seen.
        this.backgroundGeneration = undefined;
        this.set({ phase: 'error', error: code });
      }
    }
  }

  /** Finishes the dictation once its session has ended by itself; called every 150 ms while listening. */
  tick(): void {
    const run = this.run;
    if (run?.session && !run.finishing && run.failure === undefined && run.session.status().ended) void this.finish();
  }

  /** Stops listening, lets the last transcript reach the editor, then saves and focuses it. */
  async finish(): Promise<void> {
    const run = this.run;
    if (!run?.session || run.finishing || run.failure !== undefined) return;
    run.finishing = true;
    this.set({ phase: 'finishing' });
    try {
      await run.session.finish();
      await this.appliesSettled(run);
      if (!this.isCurrent(run) || run.failure !== undefined) return;
      if (run.blockId !== undefined) {
        await this.ports.flush();
        if (this.isCurrent(run)) this.ports.focus(run.blockId);
      }
      if (this.isCurrent(run)) this.set({ phase: 'idle', text: '' });
    } catch (error) {
      if (this.isCurrent(run) && run.failure === undefined) this.set({ phase: 'error', error: dictationErrorCode(error) });
    } finally {
      await this.release(run);
      if (this.isCurrent(run)) this.run = undefined;
    }
  }

  /** Abandons the dictation; text the editor already took is saved. */
  async cancel(reason: 'user' | 'background' = 'user'): Promise<void> {
    const run = this.run;
    this.backgroundGeneration = reason === 'background' && this.state.phase === 'starting' ? this.generation : undefined;
    const generation = ++this.generation;
    this.run = undefined;
    this.set({ phase: 'idle', text: '', error: '' });
    if (!run) return;
    await this.release(run);
    await this.appliesSettled(run);
    if (run.blockId === undefined) return;
    try {
      await this.ports.flush();
    } catch (error) {
      if (this.generation === generation) this.set({ phase: 'error', error: dictationErrorCode(error) });
    }
  }

  private isCurrent(run: Run): boolean {
    return this.run === run && run.generation === this.generation;
  }

  private receive(run: Run, text: string): void {
    if (!this.isCurrent(run) || run.failure !== undefined) return;
    this.set({ text });
    run.pendingText = text;
    this.applyPending(run);
  }

  // One apply at a time per run, always with the newest text; intermediate texts are skipped.
  private applyPending(run: Run): void {
    if (!this.isCurrent(run) || run.failure !== undefined || run.applying || run.pendingText === undefined) return;
    const text = run.pendingText;
    run.pendingText = undefined;
    if (text === run.appliedText) return;
    let answer: ReturnType<WritingDictationPorts['apply']>;
    try {
      answer = this.ports.apply(run.capture, text);
    } catch (error) {
      this.fail(run, error);
      return;
    }
    if (!isPromise(answer)) {
      this.applied(run, text, answer);
      return;
    }
    run.applying = answer
      .then(
        (settled) => this.applied(run, text, settled),
        (error: unknown) => this.fail(run, error),
      )
      .finally(() => {
        run.applying = undefined;
        this.applyPending(run);
      });
  }

  private applied(run: Run, text: string, answer: AppliedDictation | null | undefined): void {
    if (!answer) {
      this.fail(run, new DictationError('document-changed'));
      return;
    }
    const first = run.blockId === undefined;
    run.capture = answer.capture;
    run.blockId = answer.blockId;
    run.appliedText = text;
    if (first && this.isCurrent(run)) this.ports.focus(answer.blockId);
  }

  private fail(run: Run, error: unknown): void {
    run.failure = dictationErrorCode(error);
    if (this.isCurrent(run)) this.set({ phase: 'error', error: run.failure });
    void this.release(run);
  }

  private async appliesSettled(run: Run): Promise<void> {
    while (run.applying) await run.applying;
  }

  // Cancels the run's session once; failures are of no interest any more. A run whose session has
  // not arrived yet is released again when it does, so a late session is never left running.
  private release(run: Run): Promise<void> {
    if (!run.session) return Promise.resolve();
    run.cleanup ??= run.session.cancel().catch(() => undefined);
    return run.cleanup;
  }

  private set(patch: Partial<DictationState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }
}
