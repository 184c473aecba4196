import { DictationError } from './DictationError';
import type { RecognitionOptions, RecognizerEvent, RecognizerHandle, RecognizerInspection, SpeechRecognizer } from './recognition';

/** What a running dictation reports about itself. */
export interface DictationStatus {
  ended: boolean;
  failure: string | undefined;
}

/** One running dictation of the service. */
export interface DictationSession {
  /** The latest transcript text. */
  preview(): string;
  status(): DictationStatus;
  /** Stops listening and answers the final transcript; every call shares one run. */
  finish(): Promise<string>;
  cancel(): Promise<void>;
}

const LOCALE_FORM = /^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*$/;

const listed = (list: readonly string[], locale: string) =>
  list.some((entry) => entry.replaceAll('_', '-').toLowerCase() === locale.toLowerCase());

/**
 * Dictation over a recogniser: checks a request against what the recogniser offers, keeps one
 * session at a time and turns its events into a transcript with a clear end.
 */
export class DictationService {
  private active: object | null = null;

  /** A service over `recognizer`. */
  constructor(private readonly recognizer: SpeechRecognizer) {}

  /** What the recogniser offers. */
  inspect(): Promise<RecognizerInspection> {
    return this.recognizer.inspect();
  }

  /** Starts a dictation; `onText` gets the latest transcript after every accepted result. */
  async start(options: RecognitionOptions, onText?: (text: string) => void): Promise<DictationSession> {
    if (options.processing !== 'system' && options.processing !== 'on-device') {
      throw new Error('INVALID_RECOGNITION_OPTIONS');
    }
    if (this.active) throw new DictationError('busy');
    if (!LOCALE_FORM.test(options.locale)) throw new DictationError('unsupported-locale');

    const token = {};
    this.active = token;
    const release = () => {
      if (this.active === token) this.active = null;
    };

    let preview = '';
    let transcript = '';
    let failure: DictationError | undefined;
    let ended = false;
    let cancelled = false;
    const onEvent = (event: RecognizerEvent) => {
      if (ended || cancelled) return;
      if (event.type === 'result') {
        if (failure) return;
        preview = event.text;
        if (event.final) transcript = event.text;
        onText?.(preview);
      } else if (event.type === 'error') {
        failure = new DictationError(event.code);
      } else {
        ended = true;
      }
    };

    let handle: RecognizerHandle;
    try {
      const inspection = await this.recognizer.inspect();
      if (!inspection.available) throw new DictationError('unavailable');
      if (inspection.locales !== null && !listed(inspection.locales, options.locale)) {
        throw new DictationError('unsupported-locale');
      }
      if (
        options.processing === 'on-device' &&
        (inspection.onDeviceLocales === null || !listed(inspection.onDeviceLocales, options.locale))
      ) {
        throw new DictationError('on-device-unavailable');
      }
      handle = await this.recognizer.start({ ...options }, onEvent);
    } catch (error) {
      release();
      throw error;
    }

    let finishing: Promise<string> | null = null;
    let cancelling: Promise<void> | null = null;
    return {
      preview: () => preview,
      status: () => ({ ended, failure: failure?.code }),
      finish() {
        finishing ??= (async () => {
          try {
            if (cancelled) throw new DictationError('cancelled');
            await handle.stop();
            if (cancelled) throw new DictationError('cancelled');
            if (failure) throw failure;
            if (!ended) throw new DictationError('recognition-failed');
            return transcript;
          } finally {
            // The shell keeps a session until it is cancelled, whatever the outcome.
            await handle.cancel().catch(() => undefined);
            release();
            ended = true;
          }
        })();
        return finishing;
      },
      async cancel() {
        if (finishing) {
          cancelled = true;
          await finishing.catch(() => undefined);
          return;
        }
        cancelling ??= (async () => {
          cancelled = true;
          try {
            await handle.cancel();
          } finally {
            release();
            ended = true;
          }
        })();
        return cancelling;
      },
    };
  }
}
