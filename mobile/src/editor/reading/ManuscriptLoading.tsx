import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { TavrinLoading } from '@/kit/TavrinLoading';

/** The reading view's loading state, with the document's title and text behind it while it loads. */
export function ManuscriptLoading({ preview }: { preview?: { title?: string; body?: string } }) {
  const { t } = useTranslation();
  return (
    <TavrinLoading presentation="screen" label={t('reading.loading')} delayMs={800}>
      {preview ? (
        <div aria-hidden="true" data-testid="manuscript-loading-preview" style={{ pointerEvents: 'none', maxWidth: 720, padding: '0 20px', overflow: 'hidden' }}>
          {preview.title ? <AppText as="div" style={{ fontSize: 30, lineHeight: '40px' }}>{preview.title}</AppText> : null}
          {preview.body ? <AppText as="div" style={{ fontSize: 16, lineHeight: '32px', whiteSpace: 'pre-wrap' }}>{preview.body}</AppText> : null}
        </div>
      ) : null}
    </TavrinLoading>
  );
}
