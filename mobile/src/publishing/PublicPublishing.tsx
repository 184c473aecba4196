// The publish dialog of a document: publish, see and share the link, publish the latest version, stop.
import { type ReactNode, useState } from 'react';
import { type TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { ScreenState } from '@/kit/StateNotice';
import { Toggle } from '@/kit/Toggle';
import { useThemeColors } from '@/kit/useThemeColors';
import { ResponsiveDialog } from '@/overlay/Modal';
import { usePublications, type PublicationsModel } from '@/sharing';
import { ShareLinkActions } from './ShareLinkActions';
import { StopPublishing } from './StopPublishing';

/** Offline without a list, loading and load-failure states shared by the dialog and the list; null once loaded. */
export function publicationsQueryState(model: PublicationsModel, t: TFunction): ReactNode {
  const { query } = model;
  if (model.offline && query.data === undefined) {
    return <ScreenState kind="error" compact title={t('publicReader.networkError')} actionLabel={t('publicPublishing.retry')} onAction={() => void model.refresh()} />;
  }
  if (query.isError) return <ScreenState kind="error" compact title={t('reading.error')} actionLabel={t('publicPublishing.retry')} onAction={() => void model.refresh()} />;
  if (query.data === undefined) return <AppText role="status" style={{ fontSize: 13 }}>{t('publicPublishing.loading')}</AppText>;
  return null;
}

export function PublicPublishing({ documentId, visible = true, onClose }: { documentId: string; visible?: boolean; onClose(): void }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const model = usePublications(visible);
  const [chosenPreview, setChosenPreview] = useState<boolean | undefined>(undefined);
  const active = model.items.find((share) => share.descriptor?.documentId === documentId && share.status === 'active')
    ?? model.items.find((share) => share.sourceDocumentId === documentId && share.status === 'active');
  // Off unless the writer turns it on: a preview's title and picture are readable by the service.
  const preview = chosenPreview ?? (active ? active.descriptor?.previewEnabled === true : false);
  const loaded = model.query.data !== undefined;
  const queryState = publicationsQueryState(model, t);
  const expiry = active ? new Intl.DateTimeFormat(i18n.language, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(active.expiresAt)) : '';

  return (
    <ResponsiveDialog visible={visible} title={t('publicPublishing.title')} icon="public" dismissible={!model.busy} onClose={onClose}>
      <div data-testid="public-publishing" style={{ display: 'flex', flexDirection: 'column', gap: 14 }}>
        {active ? <AppText as="h3" fontRole="heading" style={{ fontSize: 16 }}>{t('publicPublishing.active')}</AppText> : null}
        <CoachmarkTarget id="publishing.notice" enabled={!active && loaded}>
          <AppText as="p" style={{ fontSize: 14, color: colors.onSurfaceVariant }}>{t('publicPublishing.description')}</AppText>
        </CoachmarkTarget>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
          <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}>
            <AppText style={{ fontSize: 14 }}>{t('publicPublishing.preview')}</AppText>
            <Toggle value={preview} label={t('publicPublishing.preview')} disabled={model.busy} onValueChange={setChosenPreview} />
          </div>
          <AppText as="p" data-testid="preview-notice" style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{t('publicPublishing.previewNotice')}</AppText>
        </div>
        {queryState ?? (active ? (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
            <AppText style={{ fontSize: 14, color: colors.primary }}>{t('publicPublishing.live')}</AppText>
            <CoachmarkTarget id="published.expiry">
              <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t('publicPublishing.expires', { date: expiry })}</AppText>
            </CoachmarkTarget>
            <ShareLinkActions model={model} share={active} showLink />
            <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
              <Button label={t('publicPublishing.updatePreview')} variant="secondary" loading={model.busy} onPress={() => void model.publish(documentId, preview)} />
              <StopPublishing model={model} shareId={active.id} />
            </div>
          </div>
        ) : (
          <CoachmarkTarget id="publishing.create">
            <Button label={t('publicPublishing.create')} fullWidth loading={model.busy} onPress={() => void model.publish(documentId, preview)} />
          </CoachmarkTarget>
        ))}
        {model.message ? <AppText role="status" aria-live="polite" data-testid="publishing-message" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{model.message}</AppText> : null}
      </div>
    </ResponsiveDialog>
  );
}
