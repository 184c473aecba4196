import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { availableWritingType, type WritingTypeId, writingTypes } from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResponsiveLayout } from '@/layout/responsiveLayout';
import { BottomSheet } from '@/overlay/Modal';
import { readRecentWritingType, rememberWritingType } from './recentWritingType';

const ICONS: Record<WritingTypeId, string> = {
  blank: 'pen', scheduler: 'calendar', timeline: 'timeline', characters: 'characters', world: 'book', diary: 'calendar',
  news: 'receipt', travel: 'public', sketch: 'palette',
};
const COMPACT_BELOW = 1024;

/** "What would you like to write?": the remembered type first, then a tile per writing type. */
export function WritingTypePicker({ visible, bookTitle, onClose, onSelect }: {
  visible: boolean;
  bookTitle?: string;
  onClose(): void;
  onSelect(typeId: WritingTypeId): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { viewportWidth } = useResponsiveLayout();
  const compact = viewportWidth < COMPACT_BELOW;
  const [recent, setRecent] = useState<WritingTypeId | undefined>(undefined);
  const open = useRef(visible);
  const selecting = useRef(false);
  open.current = visible;
  useEffect(() => {
    if (!visible) return;
    let live = true;
    selecting.current = false;
    void readRecentWritingType().then((type) => live && setRecent(type));
    return () => {
      live = false;
    };
  }, [visible]);

  const select = async (id: WritingTypeId) => {
    if (availableWritingType(id) === undefined || selecting.current) return;
    selecting.current = true;
    await rememberWritingType(id);
    selecting.current = false;
    if (open.current) onSelect(id);
  };
  const typeTitle = (id: string) => t(`writingTypes.types.${id}.title`);
  return (
    <BottomSheet visible={visible} wide title={t('writingTypes.title')} onClose={onClose}
      description={`${bookTitle === undefined ? t('writingTypes.context') : t('writingTypes.bookContext', { title: bookTitle })} ${t('writingTypes.description')}`}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="writing-type-picker">
        {recent !== undefined && (
          <Button label={t('writingTypes.continueWith', { type: typeTitle(recent) })} prefixIcon={ICONS[recent]} onPress={() => void select(recent)} />
        )}
        <div style={{ display: 'grid', gridTemplateColumns: compact ? '1fr 1fr' : 'repeat(3, 1fr)', gap: 8 }}>
          {writingTypes.map(({ id, available }) => (
            <button key={id} type="button" disabled={!available} data-testid={`writing-type-${id}`} onClick={() => void select(id)}
              style={{ display: 'flex', flexDirection: 'column', alignItems: 'flex-start', gap: 4, padding: compact ? 10 : 14, borderRadius: 12, textAlign: 'left',
                border: `1px solid ${colors.outlineVariant}`, background: colors.surface, color: colors.onSurface, opacity: available ? 1 : 0.5,
                cursor: available ? 'pointer' : 'default' }}>
              <Icon name={ICONS[id]} size={22} color={colors.primary} />
              <AppText style={{ fontWeight: 600 }}>{typeTitle(id)}</AppText>
              <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t(`writingTypes.types.${id}.description`)}</AppText>
              {!available && <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('writingTypes.comingSoon')}</AppText>}
            </button>
          ))}
        </div>
      </div>
    </BottomSheet>
  );
}
