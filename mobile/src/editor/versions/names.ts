import type { DocumentRecord, ManuscriptSnapshot } from '@/records';
import { manuscriptComparisonText } from './comparison';

/** A translation lookup with interpolation values. */
export type Translate = (key: string, values?: Record<string, unknown>) => string;

/**
 * The name shown for a version (its later name in the document, else its own) or for the current text;
 * without one, "First draft" for stage 0 and "Revision n" after.
 */
export function manuscriptName(t: Translate, document: DocumentRecord, snapshot?: ManuscriptSnapshot): string {
  const named = snapshot !== undefined
    ? (document.manuscript?.archivedNames?.[snapshot.id] ?? snapshot.name)
    : document.manuscript?.name;
  if (named !== undefined && named !== '') return named;
  const stage = snapshot?.stage ?? document.manuscript?.stage ?? 0;
  return stage === 0 ? t('editor.versions.base') : t('editor.versions.stage', { count: stage });
}

/** What the metadata line reads: when the text was made, and its body. */
export interface MetadataSource {
  readonly createdAt: string;
  readonly body: string;
}

/** "Just now", minutes or hours ago, else the local date; then " · " and the count of characters. */
export function manuscriptMetadata(t: Translate, source: MetadataSource, language: string, now = Date.now()): string {
  const minutes = Math.max(0, Math.floor((now - Date.parse(source.createdAt)) / 60_000));
  const when = minutes < 1
    ? t('editor.versions.justNow')
    : minutes < 60
      ? t('editor.versions.minutesAgo', { count: minutes })
      : minutes < 1440
        ? t('editor.versions.hoursAgo', { count: Math.floor(minutes / 60) })
        : new Date(source.createdAt).toLocaleDateString(language);
  const characters = Array.from(manuscriptComparisonText('', source.body).trim()).length;
  return `${when} · ${t('editor.versions.characters', { count: characters })}`;
}
