import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { DetailHeader } from '@/kit/headers';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useViewportSpacing } from '@/kit/viewportSpacing';
import { useResponsiveLayout } from '@/layout/responsiveLayout';

/** Window widths from which the header shows the save icon and the save label without the wide layout. */
const ICON_WIDTH = 340;
const LABEL_WIDTH = 400;

/** Props of `WritingHeader`. */
export interface WritingHeaderProps {
  wide: boolean;
  saveLabel: string;
  saveError: boolean;
  disabled: boolean;
  themeLabel: string;
  onBack(): void;
  onArchive(): void;
  archiveDisabled?: boolean;
  onResources(): void;
  resourcesDisabled?: boolean;
  onTheme(): void;
  onSave(): void;
}

/** The writing screen's header bar: back, the save state in the centre, then versions, resources, theme and save. */
export function WritingHeader({
  wide, saveLabel, saveError, disabled, themeLabel, onBack, onArchive, archiveDisabled = false, onResources,
  resourcesDisabled = false, onTheme, onSave,
}: WritingHeaderProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { scale, pagePadding } = useViewportSpacing();
  const { viewportWidth } = useResponsiveLayout();
  const showIcon = wide || viewportWidth >= ICON_WIDTH;
  const showLabel = wide || viewportWidth >= LABEL_WIDTH;
  const state = (
    <div role="status" aria-live="polite" data-testid="save-state" data-save-error={saveError || undefined}
      style={{ display: 'inline-flex', alignItems: 'center', gap: 6, color: saveError ? colors.error : colors.onSurfaceVariant }}>
      {showIcon ? <Icon name={saveError ? 'warning' : 'check'} size={16} color={saveError ? colors.error : colors.onSurfaceVariant} /> : null}
      {showLabel ? <AppText className="text-sm" style={{ color: 'inherit' }}>{saveLabel}</AppText> : null}
    </div>
  );
  const save = wide ? (
    <Button label={t('reading.save')} variant="secondary" size="sm" prefixIcon="save" disabled={disabled} onPress={onSave} />
  ) : (
    <IconButton icon="save" accessibilityLabel={t('reading.save')} disabled={disabled} onPress={onSave} />
  );
  return (
    <DetailHeader
      onBack={onBack}
      style={wide ? { minHeight: Math.max(48, 68 * scale), padding: `0 ${pagePadding}px` } : undefined}
      center={
        <div style={{ display: 'flex', justifyContent: 'center' }}>
          {showIcon ? <CoachmarkTarget id="editor.save">{state}</CoachmarkTarget> : state}
        </div>
      }
      compactActions={!wide}
      actions={
        <>
          <CoachmarkTarget id="editor.archive" enabled={!(disabled || archiveDisabled)}>
            <IconButton icon="history" accessibilityLabel={t('editor.versions.archive')} disabled={disabled || archiveDisabled} onPress={onArchive} />
          </CoachmarkTarget>
          <CoachmarkTarget id="resourceGuide.openPanel" enabled={!(disabled || resourcesDisabled)}>
            <IconButton icon="storage" accessibilityLabel={t('resources.title')} disabled={disabled || resourcesDisabled} onPress={onResources} />
          </CoachmarkTarget>
          <IconButton icon="moon" accessibilityLabel={themeLabel} onPress={onTheme} />
          {showIcon ? save : <CoachmarkTarget id="editor.save">{save}</CoachmarkTarget>}
        </>
      }
    />
  );
}
