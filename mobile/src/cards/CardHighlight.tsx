import { Fragment, type ReactElement } from 'react';

/** The text with every case-insensitive occurrence of the query marked. */
export function CardHighlight({ text, query, language }: { text: string; query: string; language: string }) {
  const needle = query.trim().toLocaleLowerCase(language);
  if (needle === '') return <>{text}</>;
  const lower = text.toLocaleLowerCase(language);
  // Lower-casing can change lengths outside the common scripts; then the text is shown unmarked.
  if (lower.length !== text.length) return <>{text}</>;
  const parts: ReactElement[] = [];
  let at = 0;
  for (let found = lower.indexOf(needle); found >= 0; found = lower.indexOf(needle, found + needle.length)) {
    parts.push(<Fragment key={`t${at}`}>{text.slice(at, found)}</Fragment>, <mark key={`m${found}`}>{text.slice(found, found + needle.length)}</mark>);
    at = found + needle.length;
  }
  parts.push(<Fragment key={`t${at}`}>{text.slice(at)}</Fragment>);
  return <>{parts}</>;
}
