import { describe, expect, it, vi } from 'vitest';

import { DictationError } from './DictationError';
import { DictationService } from './DictationService';
import type { RecognizerEvent, RecognizerHandle, RecognizerInspection, SpeechRecognizer } from './recognition';

// A recogniser whose events the test sends by hand; stop ends the session unless told otherwise.
function fakeRecognizer(inspection: Partial<RecognizerInspection> = {}) {
  let emit: (event: RecognizerEvent) => void = () => undefined;
  const handle = {
    stop: vi.fn<RecognizerHandle['stop']>(async () => {
      if (fake.endOnStop) emit({ type: 'end' });
    }),
    cancel: vi.fn<RecognizerHandle['cancel']>(async () => undefined),
  };
  const recognizer: SpeechRecognizer = {
    inspect: vi.fn(async () => ({ available: true, locales: ['en_US', 'KO-kr'], onDeviceLocales: ['en-US'], ...inspection })),
    start: vi.fn(async (_options, onEvent) => {
      emit = onEvent;
      return handle;
    }),
  };
  const fake = { recognizer, handle, endOnStop: true, emit: (e: RecognizerEvent) => emit(e) };
  return fake;
}

const codeOf = (error: unknown) => (error instanceof DictationError ? error.code : (error as Error).message);

describe('DictationService start', () => {
  it('refuses requests in check order before asking the recogniser', async () => {
    const cases: [string, { locale: string; processing: string }, Partial<RecognizerInspection>, string][] = [
      ['bad processing', { locale: 'nope', processing: 'cloud' }, {}, 'INVALID_RECOGNITION_OPTIONS'],
      ['underscore', { locale: 'en_US', processing: 'system' }, {}, 'unsupported-locale'],
      ['no language part', { locale: 'e-US', processing: 'system' }, {}, 'unsupported-locale'],
      ['unavailable', { locale: 'en-US', processing: 'system' }, { available: false }, 'unavailable'],
      ['not listed', { locale: 'ja-JP', processing: 'system' }, {}, 'unsupported-locale'],
      ['not on device', { locale: 'ko-KR', processing: 'on-device' }, {}, 'on-device-unavailable'],
      ['on-device list unknown', { locale: 'en-US', processing: 'on-device' }, { onDeviceLocales: null }, 'on-device-unavailable'],
    ];
    for (const [name, options, inspection, code] of cases) {
      const fake = fakeRecognizer(inspection);
      const service = new DictationService(fake.recognizer);
      const failure = await service.start(options as never).catch((e: unknown) => e);
      expect(codeOf(failure), name).toBe(code);
      expect(fake.recognizer.start, name).not.toHaveBeenCalled();
      // Nothing stays active after a refusal: a second try meets the same check, not "busy".
      expect(codeOf(await service.start(options as never).catch((e: unknown) => e)), name).toBe(code);
    }
  });

  it('matches listed locales ignoring case and "_", and accepts any well-formed locale when the list is unknown', async () => {
    await expect(new DictationService(fakeRecognizer().recognizer).start({ locale: 'ko-KR', processing: 'system' })).resolves.toBeDefined();
    const unknown = fakeRecognizer({ locales: null });
    await expect(new DictationService(unknown.recognizer).start({ locale: 'tlh-Latn-x1', processing: 'system' })).resolves.toBeDefined();
  });

  it('keeps one session at a time and frees it after a failed recogniser start', async () => {
    const fake = fakeRecognizer();
    const service = new DictationService(fake.recognizer);
    const session = await service.start({ locale: 'en-US', processing: 'system' });
    await expect(service.start({ locale: 'en-US', processing: 'system' })).rejects.toMatchObject({ code: 'busy' });
    await session.cancel();
    vi.mocked(fake.recognizer.start).mockRejectedValueOnce(new DictationError('permission-denied'));
    await expect(service.start({ locale: 'en-US', processing: 'system' })).rejects.toMatchObject({ code: 'permission-denied' });
    await expect(service.start({ locale: 'en-US', processing: 'system' })).resolves.toBeDefined();
  });
});

describe('DictationService session', () => {
  async function started() {
    const fake = fakeRecognizer();
    const service = new DictationService(fake.recognizer);
    const texts: string[] = [];
    const session = await service.start({ locale: 'en-US', processing: 'system' }, (t) => texts.push(t));
    return { fake, service, session, texts };
  }

  it('previews every result, finishes with the last final text and cancels the recogniser', async () => {
    const { fake, service, session, texts } = await started();
    fake.emit({ type: 'result', text: 'hel', final: false });
    fake.emit({ type: 'result', text: 'hello', final: true });
    fake.emit({ type: 'result', text: 'hello wor', final: false });
    expect(session.preview()).toBe('hello wor');
    expect(texts).toEqual(['hel', 'hello', 'hello wor']);
    const first = session.finish();
    const second = session.finish();
    expect(second).toBe(first);
    await expect(first).resolves.toBe('hello');
    expect(fake.handle.stop).toHaveBeenCalledTimes(1);
    expect(fake.handle.cancel).toHaveBeenCalledTimes(1);
    expect(session.status()).toEqual({ ended: true, failure: undefined });
    await expect(service.start({ locale: 'en-US', processing: 'system' })).resolves.toBeDefined();
  });

  it('keeps the preview after an error, the last error wins and nothing counts after the end', async () => {
    const { fake, session, texts } = await started();
    fake.emit({ type: 'result', text: 'kept', final: false });
    fake.emit({ type: 'error', code: 'audio' });
    fake.emit({ type: 'result', text: 'ignored', final: true });
    fake.emit({ type: 'error', code: 'recognition-failed' });
    fake.emit({ type: 'end' });
    fake.emit({ type: 'error', code: 'timeout' });
    expect(session.preview()).toBe('kept');
    expect(texts).toEqual(['kept']);
    expect(session.status()).toEqual({ ended: true, failure: 'recognition-failed' });
    await expect(session.finish()).rejects.toMatchObject({ code: 'recognition-failed' });
  });

  it('finishes with "recognition-failed" when the recogniser stopped without an end, and an empty text when nothing was final', async () => {
    const silent = await started();
    silent.fake.endOnStop = false;
    await expect(silent.session.finish()).rejects.toMatchObject({ code: 'recognition-failed' });
    expect(silent.fake.handle.cancel).toHaveBeenCalled();
    const empty = await started();
    await expect(empty.session.finish()).resolves.toBe('');
  });

  it('passes on a failing stop and still cancels the recogniser', async () => {
    const { fake, session, service } = await started();
    fake.handle.stop.mockRejectedValueOnce('speech_request_failed');
    await expect(session.finish()).rejects.toBe('speech_request_failed');
    expect(fake.handle.cancel).toHaveBeenCalledTimes(1);
    await expect(service.start({ locale: 'en-US', processing: 'system' })).resolves.toBeDefined();
  });

  it('a cancel during finish waits for it and makes it fail with "cancelled"', async () => {
    const { fake, session } = await started();
    let release!: () => void;
    fake.handle.stop.mockImplementationOnce(() => new Promise<void>((resolve) => (release = resolve)));
    const finishing = session.finish().catch((e: unknown) => e);
    const cancelling = session.cancel();
    release();
    await cancelling;
    expect(codeOf(await finishing)).toBe('cancelled');
    await expect(session.finish()).rejects.toMatchObject({ code: 'cancelled' });
    expect(fake.handle.cancel).toHaveBeenCalledTimes(1);
  });

  it('cancels once and then refuses to finish', async () => {
    const { fake, session } = await started();
    await session.cancel();
    await session.cancel();
    expect(fake.handle.cancel).toHaveBeenCalledTimes(1);
    await expect(session.finish()).rejects.toMatchObject({ code: 'cancelled' });
    expect(fake.handle.stop).not.toHaveBeenCalled();
  });
});
