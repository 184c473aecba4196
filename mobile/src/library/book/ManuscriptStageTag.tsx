import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { type CardDocument, manuscriptStageOf } from './documentCardText';

/** The manuscript stage of a document as a small tag: the base text, or its stage number. */
export function ManuscriptStageTag({ document }: { document: CardDocument }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const stage = manuscriptStageOf(document);
  return (
    <AppText className="text-xs" style={{ padding: '1px 8px', borderRadius: 9999, background: colors.surfaceContainerHigh, color: colors.onSurfaceVariant }}>
      {stage === 0 ? t('editor.versions.base') : t('editor.versions.stage', { count: stage })}
    </AppText>
  );
}
