import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { syncStatusMessage } from '../syncStatusMessage';
import { useSync } from './SyncProvider';

const ICONS = { quiet: 'cloud', busy: 'refresh', attention: 'warning' } as const;

/**
 * The active cloud's status as one polite live line: syncing, synced and when, offline, or the failure in
 * the sync services' words. `compact` shows only its icon, the text as its label.
 */
export function SyncStatusLine({ compact = false }: { compact?: boolean }) {
  const sync = useSync();
  const now = useAppClock();
  const { i18n } = useTranslation();
  const colors = useThemeColors();
  const message = syncStatusMessage(sync, now.getTime() === 0 ? new Date() : now, i18n);
  if (message === null) return null;
  const color = message.tone === 'attention' ? colors.error : colors.onSurfaceVariant;
  return (
    <div role="status" aria-live="polite" data-testid="sync-status" data-kind={message.kind} title={compact ? message.text : undefined}
      aria-label={compact ? message.text : undefined}
      style={{ display: 'flex', alignItems: 'flex-start', gap: 6, color, opacity: message.tone === 'busy' ? 0.85 : 1 }}>
      <Icon name={ICONS[message.tone]} size={16} color={color} />
      {compact ? null : <AppText style={{ fontSize: 12, lineHeight: '16px', color }}>{message.text}</AppText>}
    </div>
  );
}
