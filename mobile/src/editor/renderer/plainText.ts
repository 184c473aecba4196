// Plain text is rendered as one string without parsing. Each test below names syntax the parser would read.
const markupCharacter = /[\\`*_~<>]|==|\[\^/;
const linkSyntax = /\[[^\]\n]*\](?:\(|\[|:)/;
const lineStart = /^[ \t]*(?:#{1,6}[ \t]|[-+=>](?:[ \t]|$)|\d+[.)][ \t]|-{3,}[ \t]*$|={3,}[ \t]*$)/m;

/** Whether a line is a table's delimiter row that itself holds a "|". */
function isDelimiterRow(line: string): boolean {
  if (!line.includes('|')) return false;
  const cells = line.trim().replace(/^\|/, '').replace(/\|$/, '').split('|');
  return cells.every((cell) => /^\s*:?-{3,}:?\s*$/.test(cell));
}

/** Whether a text holds a Markdown table: a "|" and a delimiter row. */
export function hasMarkdownTable(text: string): boolean {
  return text.includes('|') && text.split('\n').some(isDelimiterRow);
}

/** Whether a text has no Markdown syntax at all, so it can be shown as it is. */
export function isPlainReadingText(text: string): boolean {
  if (markupCharacter.test(text) || linkSyntax.test(text) || lineStart.test(text)) return false;
  if (/\n\s{4}\S/.test(text) || /^ {4}\S/.test(text) || / {2,}\n/.test(text) || /^\t/m.test(text)) return false;
  return !hasMarkdownTable(text);
}
