import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';

/** Library status: the numbers of books, of documents in existing books, and of recent documents. */
export function LibraryStatusWidget({ books, documents, recent, days }: { books: number; documents: number; recent: number; days: number }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const rows: [string, number][] = [
    [t('library.home.statusBooks'), books],
    [t('library.home.statusDocuments'), documents],
    [t('library.home.statusRecent', { days, count: days }), recent],
  ];
  return (
    <dl style={{ margin: 0, display: 'flex', flexDirection: 'column', gap: 6 }} data-testid="library-status-widget">
      {rows.map(([label, value]) => (
        <div key={label} style={{ display: 'flex', justifyContent: 'space-between', gap: 8 }}>
          <AppText as="dt" className="text-xs" style={{ color: colors.onSurfaceVariant }}>{label}</AppText>
          <AppText as="dd" className="text-sm" style={{ margin: 0, fontWeight: 600, color: colors.onSurface }}>{value}</AppText>
        </div>
      ))}
    </dl>
  );
}
