import { describe, expect, it, vi } from 'vitest';

import { DictationError } from './DictationError';
import type { DictationSession } from './DictationService';
import {
  WritingDictation,
  type AppliedDictation,
  type DictationCapture,
  type DictationServicePort,
  type WritingDictationPorts,
} from './WritingDictation';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// A dictation service whose sessions the test drives: `say` delivers a transcript, `end` ends it.
function fakeService() {
  const sessions: { onText?: (text: string) => void; ended: boolean; cancel: ReturnType<typeof vi.fn>; finish: ReturnType<typeof vi.fn>; locale: string }[] = [];
  let startGate: Promise<void> | null = null;
  let startFailure: unknown = null;
  const service: DictationServicePort = {
    inspect: vi.fn(async () => ({ available: true, locales: ['en-US'], onDeviceLocales: [] })),
    start: vi.fn(async (options, onText) => {
      if (startGate) await startGate;
      if (startFailure) throw startFailure;
      const record = {
        onText,
        ended: false,
        locale: options.locale,
        cancel: vi.fn(async () => undefined),
        finish: vi.fn(async () => ''),
      };
      sessions.push(record);
      const session: DictationSession = {
        preview: () => '',
        status: () => ({ ended: record.ended, failure: undefined }),
        finish: record.finish,
        cancel: record.cancel,
      };
      return session;
    }),
  };
  return {
    service,
    sessions,
    gate(promise: Promise<void> | null) {
      startGate = promise;
    },
    failStart(error: unknown) {
      startFailure = error;
    },
    say(text: string, index = sessions.length - 1) {
      sessions[index].onText?.(text);
    },
  };
}

// The editor as the controller sees it: captures numbered 1, 2, ...; applies answered by the test
// when `hold` is set, at once otherwise.
function fakeEditor() {
  let next = 0;
  const applied: string[] = [];
  const held: { text: string; answer: ReturnType<typeof deferred<AppliedDictation | undefined>> }[] = [];
  const editor = {
    applied,
    held,
    hold: false,
    refuse: false,
    flushFails: false,
    focus: vi.fn<(blockId: string) => void>(),
    flush: vi.fn(async () => {
      if (editor.flushFails) throw new DictationError('document-changed');
    }),
    capture: vi.fn(async (): Promise<DictationCapture> => {
      next += 1;
      return { captureId: `c${next}`, runId: `dictation-c${next}` };
    }),
    apply(capture: DictationCapture, text: string) {
      applied.push(text);
      const answer = editor.refuse ? undefined : { capture, blockId: capture.captureId };
      if (!editor.hold) return Promise.resolve(answer);
      const d = deferred<AppliedDictation | undefined>();
      held.push({ text, answer: d });
      return d.promise;
    },
  };
  return editor;
}

function setUp() {
  const service = fakeService();
  const editor = fakeEditor();
  const ports: WritingDictationPorts = {
    getService: async () => service.service,
    capture: editor.capture,
    apply: (capture, text) => editor.apply(capture, text),
    flush: editor.flush,
    focus: editor.focus,
  };
  const controller = new WritingDictation(ports, 'en-US');
  const phases: string[] = [];
  controller.subscribe(() => {
    const phase = controller.snapshot().phase;
    if (phases.at(-1) !== phase) phases.push(phase);
  });
  return { service, editor, controller, phases };
}

describe('WritingDictation', () => {
  it('goes idle → starting → listening → finishing → idle, writes each transcript in place, then saves and focuses', async () => {
    const { service, editor, controller, phases } = setUp();
    await controller.start();
    expect(controller.snapshot().phase).toBe('listening');
    expect(service.service.start).toHaveBeenCalledWith({ locale: 'en-US', processing: 'system' }, expect.any(Function));
    service.say('go');
    service.say('go forward');
    await flush();
    expect(controller.snapshot().text).toBe('go forward');
    expect(editor.applied).toEqual(['go', 'go forward']);
    expect(editor.focus).toHaveBeenCalledTimes(1); // on the first text the editor took
    await controller.finish();
    expect(phases).toEqual(['starting', 'listening', 'finishing', 'idle']);
    expect(editor.flush).toHaveBeenCalledTimes(1);
    expect(editor.focus).toHaveBeenLastCalledWith('c1');
    expect(controller.snapshot()).toMatchObject({ phase: 'idle', text: '', error: '' });
    expect(service.sessions[0].cancel).toHaveBeenCalledTimes(1);
  });

  it('never sends a transcript equal to the applied one, and while an apply is in flight sends only the newest', async () => {
    const { service, editor, controller } = setUp();
    editor.hold = true;
    await controller.start();
    service.say('a');
    service.say('ab');
    service.say('abc');
    expect(editor.applied).toEqual(['a']);
    editor.held[0].answer.resolve({ capture: { captureId: 'c1', runId: 'dictation-c1' }, blockId: 'c1' });
    await flush();
    expect(editor.applied).toEqual(['a', 'abc']);
    editor.held[1].answer.resolve({ capture: { captureId: 'c1', runId: 'dictation-c1' }, blockId: 'c1' });
    await flush();
    service.say('abc');
    await flush();
    expect(editor.applied).toEqual(['a', 'abc']);
  });

  it('an editor that refuses the text ends in "document-changed" with the transcript kept for copying', async () => {
    const { service, editor, controller } = setUp();
    editor.refuse = true;
    await controller.start();
    service.say('words');
    await flush();
    expect(controller.snapshot()).toMatchObject({ phase: 'error', error: 'document-changed', text: 'words' });
    expect(service.sessions[0].cancel).toHaveBeenCalledTimes(1);
    service.say('more');
    await flush();
    expect(editor.applied).toEqual(['words']);
    await controller.finish(); // a failed run cannot finish
    expect(service.sessions[0].finish).not.toHaveBeenCalled();
  });

  it('a dictation without text finishes without flush or focus', async () => {
    const { editor, controller } = setUp();
    await controller.start();
    await controller.finish();
    expect(controller.snapshot().phase).toBe('idle');
    expect(editor.flush).not.toHaveBeenCalled();
    expect(editor.focus).not.toHaveBeenCalled();
  });

  it('finishes by itself on a tick once the session has ended', async () => {
    const { service, controller } = setUp();
    await controller.start();
    controller.tick();
    expect(service.sessions[0].finish).not.toHaveBeenCalled();
    service.sessions[0].ended = true;
    controller.tick();
    await flush();
    expect(service.sessions[0].finish).toHaveBeenCalledTimes(1);
    expect(controller.snapshot().phase).toBe('idle');
  });

  it('reports failures of finishing and saving as errors', async () => {
    const failing = setUp();
    await failing.controller.start();
    failing.service.sessions[0].finish.mockRejectedValueOnce(new DictationError('recognition-failed'));
    await failing.controller.finish();
    expect(failing.controller.snapshot()).toMatchObject({ phase: 'error', error: 'recognition-failed' });

    const unsaved = setUp();
    unsaved.editor.flushFails = true;
    await unsaved.controller.start();
    unsaved.service.say('text');
    await flush();
    await unsaved.controller.finish();
    expect(unsaved.controller.snapshot()).toMatchObject({ phase: 'error', error: 'document-changed', text: 'text' });
  });

  it('a failed start shows its code and a new start is allowed from the error', async () => {
    const { service, controller } = setUp();
    service.failStart(new DictationError('unsupported-locale'));
    await controller.start();
    expect(controller.snapshot()).toMatchObject({ phase: 'error', error: 'unsupported-locale' });
    service.failStart(null);
    await controller.start();
    expect(controller.snapshot()).toMatchObject({ phase: 'listening', error: '' });
  });

  it('a cancel during the start makes the late session harmless: it is cancelled and changes nothing', async () => {
    const { service, editor, controller } = setUp();
    const gate = deferred<void>();
    service.gate(gate.promise);
    const starting = controller.start();
    await flush();
    await controller.cancel();
    gate.resolve();
    await starting;
    expect(controller.snapshot().phase).toBe('idle');
    expect(service.sessions[0].cancel).toHaveBeenCalledTimes(1);
    service.say('stale');
    await flush();
    expect(editor.applied).toEqual([]);
    expect(controller.snapshot().text).toBe('');
  });

  it('a late answer of an older run changes nothing after a new start', async () => {
    const { service, editor, controller } = setUp();
    editor.hold = true;
    await controller.start();
    service.say('old');
    const cancelling = controller.cancel(); // waits for the apply in flight
    editor.hold = false;
    await controller.start();
    editor.held[0].answer.resolve({ capture: { captureId: 'c1', runId: 'dictation-c1' }, blockId: 'c1' });
    await cancelling;
    expect(editor.focus).not.toHaveBeenCalled();
    expect(editor.flush).toHaveBeenCalledTimes(1); // the cancelled run's text is saved
    service.say('new');
    await flush();
    expect(editor.applied).toEqual(['old', 'new']);
    expect(controller.snapshot()).toMatchObject({ phase: 'listening', text: 'new' });
  });

  it('cancel saves what the editor took and reports a failed save while nothing newer happened', async () => {
    const { service, editor, controller } = setUp();
    await controller.start();
    service.say('kept');
    await flush();
    editor.flushFails = true;
    await controller.cancel();
    expect(editor.flush).toHaveBeenCalledTimes(1);
    expect(controller.snapshot()).toMatchObject({ phase: 'error', error: 'document-changed' });
  });

  it('going to the background while starting cancels the start, but a permission refusal still shows', async () => {
    for (const [code, shown] of [['permission-denied', 'error'], ['audio', 'idle']] as const) {
      const { service, controller } = setUp();
      const gate = deferred<void>();
      service.gate(gate.promise);
      service.failStart(new DictationError(code));
      const starting = controller.start();
      await flush();
      await controller.cancel('background');
      gate.resolve();
      await starting;
      expect(controller.snapshot().phase, code).toBe(shown);
    }
  });

  it('changes the locale only between dictations and starts with the locale in force', async () => {
    const { service, controller } = setUp();
    controller.setLocale('ko-KR');
    await controller.start();
    controller.setLocale('ja-JP');
    expect(controller.snapshot().locale).toBe('ko-KR');
    await controller.finish();
    controller.setLocale('ja-JP');
    await controller.start();
    expect(service.sessions.map((s) => s.locale)).toEqual(['ko-KR', 'ja-JP']);
  });

  it('initialize takes the inspection, the fallback list when it has none, and unavailable on failure', async () => {
    const { service, controller } = setUp();
    await controller.initialize();
    expect(controller.snapshot()).toMatchObject({ available: true, locales: ['en-US'] });
    vi.mocked(service.service.inspect).mockResolvedValueOnce({ available: true, locales: null, onDeviceLocales: null });
    controller.setLocale('pt-BR');
    await controller.initialize();
    expect(controller.snapshot().locales.slice(0, 3)).toEqual(['pt-BR', 'ko-KR', 'en-US']);
    expect(controller.snapshot().locales).toHaveLength(15);
    vi.mocked(service.service.inspect).mockRejectedValueOnce(new Error('no shell'));
    await controller.initialize();
    expect(controller.snapshot().available).toBe(false);
  });
});
