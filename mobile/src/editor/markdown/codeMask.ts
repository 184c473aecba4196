const fenceOpen = /^[ \t>]*(`{3,}|~{3,})/;

function blank(text: string): string {
  return text.replace(/[^\n]/g, ' ');
}

/** True for a line that opens a fence; its character and length. @internal */
export function fenceOf(line: string): { char: string; length: number } | undefined {
  const match = fenceOpen.exec(line);
  if (!match) return undefined;
  if (match[1][0] === '`' && line.slice(match[0].length).includes('`')) return undefined;
  return { char: match[1][0], length: match[1].length };
}

/** True when the line from `pos` to `end` may open or close a fence: after quote markers and spaces, a backtick or tilde. @internal */
export function mayBeFence(text: string, pos: number, end: number): boolean {
  let i = pos;
  while (i < end && (text.charCodeAt(i) === 0x20 || text.charCodeAt(i) === 0x09 || text.charCodeAt(i) === 0x3e)) i += 1;
  const code = text.charCodeAt(i);
  return i < end && (code === 0x60 || code === 0x7e);
}

/** True when `line` closes a fence opened with `fence`. @internal */
export function closesFence(line: string, fence: { char: string; length: number }): boolean {
  const match = /^[ \t>]*(`{3,}|~{3,})[ \t]*$/.exec(line);
  return match !== null && match[1][0] === fence.char && match[1].length >= fence.length;
}

/**
 * Fenced code (whole lines from an opening fence to its closing one, or to the end) and inline code spans
 * replaced by spaces of the same length; line feeds stay, so offsets and lines keep their places.
 */
export function maskCode(text: string): string {
  if (!text.includes('`') && !text.includes('~~~')) return text;
  const lines = text.split('\n');
  let fence: { char: string; length: number } | undefined;
  const out = lines.map((line) => {
    if (fence) {
      if (closesFence(line, fence)) fence = undefined;
      return blank(line);
    }
    fence = fenceOf(line);
    return fence ? blank(line) : line;
  });
  return maskInlineCode(out.join('\n'));
}

/** True when the character at `at` is escaped: an odd number of backslashes stands right before it. */
export function escapedAt(text: string, at: number): boolean {
  let backslashes = 0;
  for (let i = at - 1; i >= 0 && text[i] === '\\'; i--) backslashes += 1;
  return backslashes % 2 === 1;
}

function maskInlineCode(text: string): string {
  let result = '';
  let index = 0;
  const runs = /`+/g;
  let match: RegExpExecArray | null;
  while ((match = runs.exec(text)) !== null) {
    // An escaped backtick is text and the rest of its run may still open a span; an escaped backslash escapes nothing.
    let start = match.index;
    let run = match[0];
    if (escapedAt(text, start)) {
      start += 1;
      run = run.slice(1);
      if (run === '') continue;
    }
    const closing = new RegExp(`(?<!\`)${run}(?!\`)`, 'g');
    closing.lastIndex = start + run.length;
    const close = closing.exec(text);
    if (!close) continue;
    const end = close.index + run.length;
    result += text.slice(index, start) + blank(text.slice(start, end));
    index = end;
    runs.lastIndex = end;
  }
  return result + text.slice(index);
}
