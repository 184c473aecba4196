import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import { ResponsiveDialog } from '@/overlay/Modal';
import { SettingsRow } from '@/kit/SettingsRow';

/** Height of an image box in the reading view, in px. */
export const READING_IMAGE_HEIGHT = 256;
/** Height of the image box in the lightbox, in px. */
export const LIGHTBOX_IMAGE_HEIGHT = 384;

/**
 * An image box: the image contained and lazily decoded, "reading.imageLoading" while loading, or
 * "reading.imageLoadFailed" with a retry after an error.
 */
export function ReadingImage({ uri, loading, failed, height = READING_IMAGE_HEIGHT, alt = '', onRetry }: {
  uri?: string;
  loading: boolean;
  failed: boolean;
  height?: number;
  alt?: string;
  onRetry?(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [broken, setBroken] = useState<string | null>(null);
  const error = failed || (uri !== undefined && broken === uri);
  const box = { height, display: 'grid', placeItems: 'center', borderRadius: 12, background: colors.surfaceContainerLow, overflow: 'hidden' } as const;
  if (error) {
    return (
      <div style={{ ...box, gap: 8 }}>
        <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('reading.imageLoadFailed')}</AppText>
        <Button label={t('reading.retry')} variant="secondary" size="sm" onPress={() => {
          setBroken(null);
          onRetry?.();
        }} />
      </div>
    );
  }
  if (loading || uri === undefined) {
    return <div style={box}><AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('reading.imageLoading')}</AppText></div>;
  }
  return (
    <div style={box}>
      <img src={uri} alt={alt} loading="lazy" decoding="async" onError={() => setBroken(uri)}
        style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }} />
    </div>
  );
}

/** The full image in a dialog. */
export function ImageLightbox({ visible, uri, loading, failed, onRetry, onClose }: {
  visible: boolean;
  uri?: string;
  loading: boolean;
  failed: boolean;
  onRetry?(): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <Modal visible={visible} title={t('reading.coverLarge')} icon="image" wide onClose={onClose}>
      <ReadingImage uri={uri} loading={loading} failed={failed} height={LIGHTBOX_IMAGE_HEIGHT} onRetry={onRetry} />
    </Modal>
  );
}

/** A sheet of picture actions: "reading.imageActions", with the large view and any further actions. */
export function ImageActionsSheet({ visible, actions, onClose }: {
  visible: boolean;
  actions: readonly { label: string; icon: string; onPress(): void }[];
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <ResponsiveDialog visible={visible} title={t('reading.imageActions')} icon="image" onClose={onClose}>
      <div>
        {actions.map((action, index) => (
          <SettingsRow key={action.label} label={action.label} icon={action.icon} last={index === actions.length - 1} onPress={action.onPress} />
        ))}
      </div>
    </ResponsiveDialog>
  );
}
