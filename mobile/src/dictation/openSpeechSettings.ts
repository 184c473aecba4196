import { isInsideShell } from '@/shell';

/** Opens the device's privacy settings for the microphone or speech recognition. */
export async function openSpeechSettings(): Promise<void> {
  if (!isInsideShell()) throw new Error('speech_settings_unavailable');
  const { speechRequest } = await import('./speech-recognizer');
  const reply = await speechRequest<{ opened?: unknown }>('settings');
  if (reply?.opened !== true) throw new Error('speech_settings_open_failed');
}
