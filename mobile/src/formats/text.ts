/** Splits a body into lines at a line feed with an optional preceding carriage return. */
export function splitLines(text: string): string[] {
  return text.split(/\r?\n/);
}

/** A one-line value: every run of carriage returns and line feeds becomes one space, then trimmed. */
export function cleanLine(value: string): string {
  return value.replace(/[\r\n]+/g, ' ').trim();
}

/** True when the text is empty or white space only. */
export function isBlank(value: string | undefined): boolean {
  return value === undefined || value.trim() === '';
}

/** The first `limit` code points of a text. */
export function cutCodePoints(text: string, limit: number): string {
  let units = 0;
  let count = 0;
  for (const char of text) {
    if (count === limit) return text.slice(0, units);
    units += char.length;
    count += 1;
  }
  return text;
}

/** Number of code points of a text. */
export function codePointCount(text: string): number {
  let count = 0;
  for (const _char of text) count += 1;
  return count;
}

/**
 * The first `limit` UTF-16 code units of a text, one less when the cut would leave half of a
 * surrogate pair behind.
 */
export function cutCodeUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  return text.slice(0, pairSafeEnd(text, limit));
}

/** `end`, or one less when a cut there, inside the text, would split a surrogate pair. */
export function pairSafeEnd(text: string, end: number): number {
  if (end >= text.length) return end;
  const last = text.charCodeAt(end - 1);
  return last >= 0xd800 && last <= 0xdbff ? end - 1 : end;
}

/** JSON text in which "<" and ">" are written as escapes, so it can stand inside an HTML comment. */
export function commentSafeJson(value: unknown): string {
  return JSON.stringify(value).replace(/</g, '\\u003c').replace(/>/g, '\\u003e');
}

/** Parses JSON text, giving undefined instead of throwing. */
export function tryParseJson(text: string): { value: unknown } | undefined {
  try {
    return { value: JSON.parse(text) as unknown };
  } catch {
    return undefined;
  }
}

/** A random text of base-36 characters from the platform's random source. */
export function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) {
    // 252 = 7 × 36: larger bytes are skipped so every character is equally likely.
    for (const byte of crypto.getRandomValues(new Uint8Array(length))) {
      if (byte < 252 && out.length < length) out += (byte % 36).toString(36);
    }
  }
  return out;
}
