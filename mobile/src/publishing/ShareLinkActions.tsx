// A published note's link with its share and copy buttons, or why it is missing on this device.
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import type { ListedShare, PublicationsModel } from '@/sharing';

export function ShareLinkActions({ model, share, showLink = false }: { model: PublicationsModel; share: ListedShare; showLink?: boolean }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const url = share.url;
  if (!url) return <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t('publicPublishing.keyUnavailable')}</AppText>;
  const title = share.descriptor?.title;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, minWidth: 0 }}>
      {showLink ? (
        <button type="button" data-testid="public-share-link" onClick={() => void model.share(url, title)}
          style={{ all: 'unset', cursor: 'pointer', color: colors.primary, fontSize: 13, wordBreak: 'break-all' }}>{url}</button>
      ) : null}
      <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
        <Button label={t('reading.share')} variant="secondary" size="sm" icon="share" disabled={model.busy} onPress={() => void model.share(url, title)} />
        <CoachmarkTarget id="published.copy">
          <Button label={t('publicPublishing.copy')} variant="secondary" size="sm" icon="copy" disabled={model.busy} onPress={() => void model.copy(url)} />
        </CoachmarkTarget>
      </div>
    </div>
  );
}
