// The stop control: a ghost button and its confirmation, which stays open when the revoke fails.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import type { PublicationsModel } from '@/sharing';

export function StopPublishing({ model, shareId, onStopped }: { model: PublicationsModel; shareId: string; onStopped?(): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [confirming, setConfirming] = useState(false);
  const [failed, setFailed] = useState(false);
  return (
    <>
      <CoachmarkTarget id="published.stop">
        <Button label={t('publicPublishing.stop')} variant="ghost" destructive size="sm" disabled={model.busy} onPress={() => {
          setFailed(false);
          setConfirming(true);
        }} />
      </CoachmarkTarget>
      <Modal visible={confirming} title={t('publicPublishing.stopTitle')} description={t('publicPublishing.stopDescription')} icon="public"
        destructive compact dismissible={!model.busy} onClose={() => setConfirming(false)}>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
          {failed && model.message ? <AppText role="alert" style={{ color: colors.error, fontSize: 13 }}>{model.message}</AppText> : null}
          <div style={{ display: 'flex', gap: 8, justifyContent: 'flex-end' }}>
            <Button label={t('common.actions.cancel')} variant="ghost" disabled={model.busy} onPress={() => setConfirming(false)} />
            <Button label={t('publicPublishing.stop')} variant="danger" loading={model.busy} onPress={async () => {
              if (await model.revoke(shareId)) {
                setConfirming(false);
                onStopped?.();
              } else {
                setFailed(true);
              }
            }} />
          </div>
        </div>
      </Modal>
    </>
  );
}
