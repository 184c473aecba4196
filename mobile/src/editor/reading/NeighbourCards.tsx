import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useThemeColors } from '@/kit/useThemeColors';
import { routes } from '@/routing/routes';
import type { NeighbourEntry } from './neighbourDocuments';

/** The previous and next documents of the book; a missing side keeps its width empty. */
export function NeighbourCards({ previous, next }: { previous?: NeighbourEntry; next?: NeighbourEntry }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const card = (entry: NeighbourEntry | undefined, key: string, right: boolean) => (entry === undefined ? <div style={{ flex: 1 }} /> : (
    <button type="button" onClick={() => navigate(routes.note(entry.id), { replace: true })}
      style={{ flex: 1, minHeight: 96, borderRadius: 16, background: colors.surfaceContainerLow, padding: 16, border: 'none', cursor: 'pointer', textAlign: right ? 'right' : 'left', color: colors.onSurface }}>
      <div style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{t(key)}</div>
      <div>{entry.title || t('reading.untitled')}</div>
    </button>
  ));
  return (
    <nav data-testid="reading-neighbours" style={{ display: 'flex', gap: 12, marginTop: 48, paddingTop: 24, borderTop: `1px solid ${colors.outlineVariant}` }}>
      {card(previous, 'reading.previousDocument', false)}
      {card(next, 'reading.nextDocument', true)}
    </nav>
  );
}
