import { Fragment } from 'react';
import { useThemeColors } from '@/kit/useThemeColors';

/** A found range [start, end) of a text. */
export interface TextMatch {
  start: number;
  end: number;
}

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The query as a literal pattern, case-insensitive (Unicode aware) unless case-sensitive; undefined for an empty query. */
export function literalPattern(query: string, caseSensitive: boolean): RegExp | undefined {
  if (query === '') return undefined;
  return new RegExp(escape(query), caseSensitive ? 'gu' : 'giu');
}

/** The ranges of a text matching the query as a literal. */
export function textMatches(text: string, query: string, caseSensitive: boolean): TextMatch[] {
  const pattern = literalPattern(query, caseSensitive);
  if (pattern === undefined) return [];
  return Array.from(text.matchAll(pattern), (match) => ({ start: match.index, end: match.index + match[0].length }));
}

/** The matches of a query in a document's title and body. */
export function findDocumentMatches({ title, body }: { title: string; body: string }, query: string, caseSensitive: boolean) {
  return { title: textMatches(title, query, caseSensitive), body: textMatches(body, query, caseSensitive) };
}

/** A text with each match of the query shown as a search hit. */
export function HighlightedText({ text, query, caseSensitive = false }: { text: string; query: string; caseSensitive?: boolean }) {
  const colors = useThemeColors();
  const matches = textMatches(text, query, caseSensitive);
  if (matches.length === 0) return <>{text}</>;
  const parts = [];
  let at = 0;
  for (const match of matches) {
    parts.push(<Fragment key={`t${at}`}>{text.slice(at, match.start)}</Fragment>);
    parts.push(<mark key={`m${match.start}`} data-search-hit="" style={{ background: colors.primaryContainer, color: colors.onPrimaryContainer }}>{text.slice(match.start, match.end)}</mark>);
    at = match.end;
  }
  parts.push(<Fragment key={`t${at}`}>{text.slice(at)}</Fragment>);
  return <>{parts}</>;
}
