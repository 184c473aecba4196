import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import type { LibrarySearch } from './useLibrarySearch';

/**
 * What a search shows before its results: the hint without a query, loading, the failure with a retry,
 * "no results"; otherwise the results.
 */
export function SearchStates({ search, children }: { search: LibrarySearch; children: ReactNode }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  // `data-state` names the state for the real-program tests and the benchmark.
  const note = (state: 'hint' | 'failed' | 'loading' | 'empty', text: string, role?: 'status' | 'alert') => (
    <AppText as="p" role={role} data-testid="search-state" data-state={state} style={{ padding: '16px 8px', color: role === 'alert' ? colors.error : colors.onSurfaceVariant }}>{text}</AppText>
  );
  if (search.query.trim() === '') return note('hint', t('search.hint'));
  if (search.failed) {
    return (
      <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        {note('failed', t('home.loadError'), 'alert')}
        <Button label={t('common.startup.retry')} variant="secondary" size="sm" onPress={search.retry} />
      </div>
    );
  }
  if (search.loading) return note('loading', t('home.loading'), 'status');
  if (search.items.length === 0) return note('empty', t('search.noResults'));
  return <>{children}</>;
}
