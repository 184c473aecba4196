import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { HeadingEntry, MatchEntry, ReadingMetrics } from './readingText';
import { IconButton } from '@/kit/Button';

function Panel({ title, icon, trailing, children }: { title: string; icon: string; trailing?: string; children: ReactNode }) {
  const colors = useThemeColors();
  return (
    <section style={{ borderRadius: 16, background: colors.surfaceContainerLow, padding: 16, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <Icon name={icon} size={15} color={colors.onSurfaceVariant} />
        <AppText className="text-sm" style={{ fontWeight: 600, flex: 1 }}>{title}</AppText>
        {trailing ? <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{trailing}</AppText> : null}
      </div>
      {children}
    </section>
  );
}

/** What the find panel shows and does. */
export interface SidebarFind {
  value: string;
  onChange(value: string): void;
  caseSensitive: boolean;
  onCaseSensitiveChange(value: boolean): void;
  matches: readonly MatchEntry[];
  index: number;
  onSelect(index: number): void;
}

function FindPanel({ find }: { find: SidebarFind }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const count = find.matches.length;
  const counter = find.value.trim() === '' ? '0/0' : count === 0 ? `0/${count}` : `${find.index + 1}/${count}`;
  return (
    <Panel title={t('reading.find')} icon="search">
      <div role="search" style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
        <input autoFocus value={find.value} aria-label={t('reading.find')} placeholder={t('reading.find')} autoCapitalize="off" autoCorrect="off" spellCheck={false}
          onChange={(event) => find.onChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') find.onSelect(find.index + (event.shiftKey ? -1 : 1));
          }}
          style={{ flex: 1, minWidth: 0, border: `1px solid ${colors.outlineVariant}`, borderRadius: 8, padding: '6px 8px', background: colors.surface, color: colors.onSurface }} />
        <button type="button" aria-pressed={find.caseSensitive} aria-label={t('reading.searchCase')} onClick={() => find.onCaseSensitiveChange(!find.caseSensitive)}
          style={{ border: 'none', borderRadius: 8, padding: '4px 8px', cursor: 'pointer', color: colors.onSurface, background: find.caseSensitive ? colors.primaryContainer : 'transparent' }}>Aa</button>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
        <span aria-live="polite" data-testid="find-counter" style={{ flex: 1, fontSize: 13, color: colors.onSurfaceVariant }}>{counter}</span>
        <IconButton icon="arrow-left" iconSize={16} accessibilityLabel={t('reading.previous')} disabled={count === 0} onPress={() => find.onSelect(find.index - 1)} />
        <IconButton icon="arrow-right" iconSize={16} accessibilityLabel={t('reading.next')} disabled={count === 0} onPress={() => find.onSelect(find.index + 1)} />
      </div>
      {find.value.trim() !== '' && count === 0 ? <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('reading.noResults')}</AppText> : null}
      {find.matches.map((match, index) => (
        // A snippet is shown as text: it is part of the body, which may have come from another device.
        <button key={match.id} type="button" data-testid="find-snippet" onClick={() => find.onSelect(index)}
          style={{ border: 'none', borderRadius: 8, textAlign: 'left', padding: '6px 8px', cursor: 'pointer', color: colors.onSurface, fontSize: 13,
            background: index === find.index ? colors.primaryContainer : 'transparent' }}>
          <span style={{ display: '-webkit-box', WebkitLineClamp: 3, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>{match.snippet}</span>
        </button>
      ))}
    </Panel>
  );
}

/** The side panel of wide windows: find while finding, contents, the book's other documents and the document's facts. */
export function ReadingSidebar({ find, headings, activeHeadingId, onHeading, documents, onDocument, metrics, facts }: {
  find?: SidebarFind;
  headings: readonly HeadingEntry[];
  activeHeadingId?: string;
  onHeading(heading: HeadingEntry): void;
  documents: { items: readonly { id: string; title: string; date: string; current: boolean }[]; position: string };
  onDocument(id: string): void;
  metrics: ReadingMetrics;
  facts: { bookTitle: string; onBook(): void; lastModified: string; format(value: number): string };
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const link = { border: 'none', background: 'transparent', textAlign: 'left', cursor: 'pointer', color: colors.onSurface, padding: '4px 6px', borderRadius: 8 } as const;
  return (
    <aside data-testid="reading-sidebar" style={{ width: '32%', minWidth: 292, maxWidth: 360, borderLeft: `1px solid ${colors.outlineVariant}`, background: colors.background,
      overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 16, padding: '24px 16px 40px', boxSizing: 'border-box' }}>
      {find !== undefined ? <FindPanel find={find} /> : null}
      <Panel title={t('reading.tableOfContents')} icon="text-note">
        {headings.length === 0 ? <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('reading.noHeadings')}</AppText> : (
          <nav aria-label={t('reading.tableOfContents')} style={{ display: 'flex', flexDirection: 'column' }}>
            {headings.map((heading) => (
              <button key={heading.id} type="button" onClick={() => onHeading(heading)}
                style={{ ...link, paddingLeft: 10 + 14 * (heading.level - 1), background: heading.id === activeHeadingId ? colors.surfaceContainerHigh : 'transparent' }}>{heading.title}</button>
            ))}
          </nav>
        )}
      </Panel>
      <Panel title={t('reading.otherDocuments')} icon="book" trailing={documents.position}>
        {documents.items.map((item) => (
          <button key={item.id} type="button" onClick={() => onDocument(item.id)} aria-current={item.current ? 'page' : undefined} style={{ ...link, display: 'flex', gap: 8, alignItems: 'center' }}>
            <Icon name={item.current ? 'book-opened' : 'book-closed'} size={15} color={colors.onSurfaceVariant} />
            <span style={{ flex: 1 }}>{item.title || t('reading.untitled')}</span>
            <span style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{item.date}</span>
          </button>
        ))}
      </Panel>
      <Panel title={t('reading.metadata')} icon="info">
        <dl style={{ margin: 0, display: 'grid', gridTemplateColumns: 'auto 1fr', gap: '4px 12px', fontSize: 13 }}>
          <dt>{t('reading.bookshelf')}</dt>
          <dd style={{ margin: 0 }}><button type="button" onClick={facts.onBook} style={{ ...link, padding: 0 }}>{facts.bookTitle}</button></dd>
          <dt>{t('reading.lastModified')}</dt><dd style={{ margin: 0 }}>{facts.lastModified}</dd>
          <dt>{t('reading.characterCount')}</dt><dd style={{ margin: 0 }}>{facts.format(metrics.characters)}</dd>
          <dt>{t('reading.wordCount')}</dt><dd style={{ margin: 0 }}>{facts.format(metrics.words)}</dd>
          <dt>{t('reading.readingTime')}</dt><dd style={{ margin: 0 }}>{t('reading.minutes', { count: metrics.minutes })}</dd>
        </dl>
      </Panel>
    </aside>
  );
}
