import { DictationService } from './DictationService';
import { openSpeechSettings } from './openSpeechSettings';
import type { SpeechRecognizer } from './recognition';
import { resolveDictationLocale } from './resolveDictationLocale';

/** Loads the "speech-recognizer" chunk and answers its desktop recogniser. */
export async function createSpeechRecognizer(): Promise<SpeechRecognizer> {
  const { desktopSpeechRecognizer } = await import('./speech-recognizer');
  return desktopSpeechRecognizer;
}

let service: Promise<DictationService> | null = null;

function deviceTimeZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return undefined;
  }
}

function deviceLanguageTag(): string {
  if (typeof navigator === 'undefined') return '';
  return navigator.languages?.[0] ?? navigator.language ?? '';
}

/** Where the editor gets dictation: the page's one service, the settings link and the dictation locale. */
export const speechRecognitionRepository = {
  /** The page's dictation service, made on the first call. */
  getService(): Promise<DictationService> {
    service ??= createSpeechRecognizer().then((recognizer) => new DictationService(recognizer));
    return service;
  },
  openSettings: openSpeechSettings,
  /** The dictation locale of this device, from its time zone and preferred language. */
  getLocale(): string {
    return resolveDictationLocale(deviceTimeZone(), deviceLanguageTag());
  },
};
