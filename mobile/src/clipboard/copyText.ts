// The system clipboard of the page. Inside the shell the web view's clipboard is the system's, so one
// path serves both; sharing, the assistant and the editors copy through these same functions.

/** Raised when the page has no clipboard to write to or read from. */
export class ClipboardUnavailableError extends Error {
  constructor() {
    super('CLIPBOARD_UNAVAILABLE');
    this.name = 'ClipboardUnavailableError';
  }
}

function clipboard(): Clipboard {
  const found = globalThis.navigator?.clipboard;
  if (found === undefined) throw new ClipboardUnavailableError();
  return found;
}

/** Puts `text` on the system clipboard; fails when the page may not write it. */
export async function copyText(text: string): Promise<void> {
  await clipboard().writeText(text);
}

/** The clipboard's text, or null when it holds none. */
export async function readClipboardText(): Promise<string | null> {
  const text = await clipboard().readText();
  return text === '' ? null : text;
}
