/** How a recogniser is asked to listen: the locale and where the audio may be processed. */
export interface RecognitionOptions {
  locale: string;
  processing: 'system' | 'on-device';
}

/** What a recogniser offers; a null list means it is unknown. */
export interface RecognizerInspection {
  available: boolean;
  locales: string[] | null;
  onDeviceLocales: string[] | null;
}

/** An event of a recognition session, in the order it happened. */
export type RecognizerEvent =
  | { type: 'result'; text: string; final: boolean }
  | { type: 'error'; code: string }
  | { type: 'end' };

/** One running session of a recogniser. */
export interface RecognizerHandle {
  /** Stops the audio and waits for the session's end. */
  stop(): Promise<void>;
  /** Abandons the session and frees the recogniser. */
  cancel(): Promise<void>;
}

/** A speech recogniser: what it offers, and sessions that report their events to a callback. */
export interface SpeechRecognizer {
  inspect(): Promise<RecognizerInspection>;
  start(options: RecognitionOptions, onEvent: (event: RecognizerEvent) => void): Promise<RecognizerHandle>;
}
