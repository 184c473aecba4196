import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { SettingsRow } from '@/kit/SettingsRow';
import { useThemeColors } from '@/kit/useThemeColors';
import { ResponsiveDialog } from '@/overlay/Modal';
import type { SidebarWidgetInfo } from './widgetLayout';

/** "library.widgets.choose": the widgets not shown, one row each; "library.widgets.allAdded" when none is left. */
export function SidebarWidgetPicker({ visible, hidden, onAdd, onClose }: {
  visible: boolean;
  hidden: readonly SidebarWidgetInfo[];
  onAdd(id: string): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <ResponsiveDialog visible={visible} title={t('library.widgets.choose')} icon="plus" onClose={onClose}>
      {hidden.length === 0 ? (
        <AppText as="p" style={{ color: colors.onSurfaceVariant, textAlign: 'center' }}>{t('library.widgets.allAdded')}</AppText>
      ) : (
        <div>
          {hidden.map((widget, index) => (
            <SettingsRow key={widget.id} label={t(widget.titleKey)} icon="plus" last={index === hidden.length - 1}
              onPress={() => {
                onAdd(widget.id);
                onClose();
              }} />
          ))}
        </div>
      )}
    </ResponsiveDialog>
  );
}
