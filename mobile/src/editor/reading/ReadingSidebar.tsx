import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { HeadingEntry, ReadingMetrics } from './readingText';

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

/** The side panel of wide windows: contents, the book's other documents and the document's facts. */
export function ReadingSidebar({ headings, activeHeadingId, onHeading, documents, onDocument, metrics, facts }: {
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
