import type { CSSProperties } from 'react';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';

const OPEN = '<mark>';
const CLOSE = '</mark>';

/** The pieces of a snippet: text outside and inside "<mark>" … "</mark>", the markers themselves dropped. */
export function snippetParts(snippet: string): { text: string; marked: boolean }[] {
  const parts: { text: string; marked: boolean }[] = [];
  const push = (text: string, marked: boolean) => {
    if (text !== '') parts.push({ text, marked });
  };
  const [lead, ...opened] = snippet.split(OPEN);
  push(lead.replaceAll(CLOSE, ''), false);
  for (const piece of opened) {
    const close = piece.indexOf(CLOSE);
    if (close < 0) {
      push(piece, false);
      continue;
    }
    push(piece.slice(0, close), true);
    push(piece.slice(close + CLOSE.length).replaceAll(CLOSE, ''), false);
  }
  return parts;
}

const twoLines: CSSProperties = { overflow: 'hidden', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical' };

/** A search snippet as text, its matches highlighted, at most two lines. */
export function SearchResultSnippet({ snippet }: { snippet: string }) {
  const colors = useThemeColors();
  return (
    <AppText className="text-sm" data-testid="search-snippet" style={{ ...twoLines, color: colors.onSurfaceVariant }}>
      {snippetParts(snippet).map((part, index) => (part.marked
        ? <mark key={index} style={{ background: colors.primaryContainer, color: colors.onPrimaryContainer, borderRadius: 3 }}>{part.text}</mark>
        : <span key={index}>{part.text}</span>))}
    </AppText>
  );
}
