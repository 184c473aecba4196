import { castMarkdown } from '@/formats/cast';
import { diaryMarkdown } from '@/formats/diary';
import { worldMarkdown } from '@/formats/world';
import { dialectParser } from './dialect';

const urlPrefixes = ['http:', 'https:', 'mailto:', 'tel:', 'attachment:', 'assets/', '/', '#'];

/** The trimmed URL when it has an allowed scheme or is local, else undefined. */
export function safeMarkdownUrl(url: string): string | undefined {
  const trimmed = url.trim();
  const lower = trimmed.toLowerCase();
  return urlPrefixes.some((prefix) => lower.startsWith(prefix)) ? trimmed : undefined;
}

const parser = dialectParser();

const dangerous = /<(script|style|iframe|object|embed|svg|math)\b[^>]*>[\s\S]*?<\/\1\s*>/gi;
// Only what forms a tag or comment goes; "a < b > c" is text and stays.
const tag = /<!--[\s\S]*?-->|<\/?[A-Za-z][A-Za-z0-9-]*(?:\s[^<>]*)?\/?>|<![A-Za-z][^<>]*>|<\?[^<>]*\?>/g;
/** Links and images: bang, bracket text, target, optional title. @internal */
export const linkPattern =
  /(!?)\[((?:\\.|[^\\[\]])*)\]\(\s*((?:\\.|[^\s()\\]|\((?:\\.|[^\s()\\])*\))*)(\s+"(?:\\.|[^"\\])*")?\s*\)/g;

function sanitizeSegment(text: string): string {
  return text
    .replace(dangerous, '')
    .replace(tag, '')
    .replace(linkPattern, (_all, bang: string, label: string, target: string, title: string | undefined) => {
      const safe = safeMarkdownUrl(target.replace(/\\([()])/g, '$1'));
      return safe === undefined ? `[${label}]` : `${bang}[${label}](${target.trim()}${title ?? ''})`;
    });
}

// Line ranges [start, end) of fenced code, as the parser finds them.
function fenceRanges(text: string): [number, number][] {
  if (!/(`{3,}|~{3,})/.test(text)) return [];
  return parser
    .parse(text, {})
    .filter((token) => token.type === 'fence' && token.map)
    .map((token) => token.map as [number, number]);
}

/** Tags (and dangerous elements with their content) removed and unsafe link targets dropped, outside fenced code. */
export function sanitizeMarkdown(text: string): string {
  const ranges = fenceRanges(text);
  if (ranges.length === 0) return sanitizeSegment(text);
  const lines = text.split('\n');
  const parts: string[] = [];
  let line = 0;
  for (const [start, end] of ranges) {
    if (start > line) parts.push(sanitizeSegment(lines.slice(line, start).join('\n')));
    parts.push(lines.slice(start, end).join('\n'));
    line = end;
  }
  if (line < lines.length) parts.push(sanitizeSegment(lines.slice(line).join('\n')));
  return parts.join('\n');
}

/** World, cast and diary bodies as Markdown; other bodies unchanged. */
export function writingTypeMarkdown(body: string): string {
  return diaryMarkdown(castMarkdown(worldMarkdown(body)));
}

/** A body for the Markdown export: sanitised, table comments kept, web images replaced by a note. */
export function sanitizeExportMarkdown(body: string): string {
  const text = writingTypeMarkdown(body);
  const kept: string[] = [];
  let marker = '\uE000';
  while (text.includes(marker)) marker += '\uE000';
  const placeholder = (index: number) => `${marker}${index}${marker}`;
  const aside = text.replace(/^<!-- tavrin:table [^\n]* -->$/gm, (line) => placeholder(kept.push(line) - 1));
  const cleaned = sanitizeMarkdown(aside).replace(linkPattern, (all, bang: string, label: string, target: string) => {
    if (bang !== '!' || !/^https?:/i.test(target.trim())) return all;
    return label === '' ? '[External image omitted]' : `[External image omitted: ${label}]`;
  });
  return kept.reduce((result, line, index) => result.split(placeholder(index)).join(line), cleaned);
}
