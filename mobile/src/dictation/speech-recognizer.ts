// The desktop recogniser, loaded on first use as the script chunk "speech-recognizer" (Vite names
// a dynamically imported module's chunk after its file).
import { invoke, isInsideShell } from '@/shell';

import { DictationError } from './DictationError';
import type { RecognizerEvent, RecognizerHandle, RecognizerInspection, SpeechRecognizer } from './recognition';

const POLL_INTERVAL_MS = 150;
const STOP_POLL_INTERVAL_MS = 100;
const STOP_LIMIT_MS = 10_000;

type Operation = 'inspect' | 'settings' | 'start' | 'poll' | 'stop' | 'cancel';

/** Calls the shell's dictation command with the four arguments it requires. */
export function speechRequest<T>(operation: Operation, sessionId = '', locale = '', onDevice = false): Promise<T> {
  return invoke<T>('speech_request', { operation, sessionId, locale, onDevice });
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Makes the shell's recogniser: one session per page, polled every 150 ms for its events. Outside the
 * shell it reports itself unavailable.
 */
export function createDesktopSpeechRecognizer(): SpeechRecognizer {
  let busy = false;

  async function inspect(): Promise<RecognizerInspection> {
    if (!isInsideShell()) return { available: false, locales: [], onDeviceLocales: [] };
    return speechRequest<RecognizerInspection>('inspect');
  }

  async function start(
    options: { locale: string; processing: 'system' | 'on-device' },
    onEvent: (event: RecognizerEvent) => void,
  ): Promise<RecognizerHandle> {
    if (busy) throw new DictationError('busy');
    busy = true;
    const sessionId = crypto.randomUUID();
    const call = <T>(operation: Operation) =>
      speechRequest<T>(operation, sessionId, options.locale, options.processing === 'on-device');

    try {
      const reply = await call<{ error?: unknown }>('start');
      if (reply && typeof reply.error === 'string') throw new DictationError(reply.error);
    } catch (error) {
      await call('cancel').catch(() => undefined);
      busy = false;
      throw error;
    }

    let cancelled = false;
    let ended = false;
    let stopping = false;
    let cancelCalled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let inFlight: Promise<void> | null = null;

    const pollOnce = (): Promise<void> => {
      const poll = (async () => {
        let events: RecognizerEvent[];
        try {
          events = await call<RecognizerEvent[]>('poll');
        } catch (error) {
          if (!cancelled) {
            onEvent({ type: 'error', code: 'recognition-failed' });
            onEvent({ type: 'end' });
            ended = true;
          }
          throw error;
        }
        if (cancelled) return;
        for (const event of events) {
          onEvent(event);
          if (event.type === 'end') ended = true;
        }
      })();
      inFlight = poll;
      return poll;
    };

    const next = () => {
      if (cancelled || ended || stopping) return;
      timer = setTimeout(() => {
        timer = undefined;
        pollOnce().then(next, next);
      }, POLL_INTERVAL_MS);
    };
    const dropScheduledPoll = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    };

    pollOnce().then(next, next);

    return {
      async stop() {
        stopping = true;
        dropScheduledPoll();
        if (inFlight) await inFlight;
        if (ended || cancelled) return;
        await call('stop');
        const until = Date.now() + STOP_LIMIT_MS;
        while (!ended && !cancelled && Date.now() < until) {
          await pollOnce();
          if (!ended) await sleep(STOP_POLL_INTERVAL_MS);
        }
        if (!ended && !cancelled) throw new DictationError('timeout');
      },
      async cancel() {
        if (cancelCalled) return;
        cancelCalled = true;
        cancelled = true;
        dropScheduledPoll();
        try {
          if (inFlight) await inFlight;
          await call('cancel');
        } finally {
          busy = false;
        }
      },
    };
  }

  return { inspect, start };
}

/** The page's desktop recogniser. */
export const desktopSpeechRecognizer: SpeechRecognizer = createDesktopSpeechRecognizer();
