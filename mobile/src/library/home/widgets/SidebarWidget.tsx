import type { CSSProperties, KeyboardEvent, PointerEvent as ReactPointerEvent, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** Props of `SidebarWidget`. */
export interface SidebarWidgetProps {
  readonly id: string;
  readonly title: string;
  readonly collapsed: boolean;
  readonly dragging?: boolean;
  readonly style?: CSSProperties;
  onHandlePointerDown(event: ReactPointerEvent): void;
  /** Arrow Up / Arrow Down on the handle move the widget by one place. */
  onStep(step: -1 | 1): void;
  onRemove(): void;
  onToggle(): void;
  readonly children?: ReactNode;
}

/** A widget's frame: drag handle, title, remove ("−") and fold toggle, then its content unless folded. */
export function SidebarWidget({ id, title, collapsed, dragging = false, style, onHandlePointerDown, onStep, onRemove, onToggle, children }: SidebarWidgetProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const key = (event: KeyboardEvent) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      onStep(event.key === 'ArrowUp' ? -1 : 1);
    }
  };
  const small = { background: 'none', border: 'none', cursor: 'pointer', padding: 4, display: 'flex', color: colors.onSurfaceVariant } as const;
  return (
    <section data-testid="sidebar-widget" data-widget-id={id} aria-label={title}
      style={{ borderRadius: 16, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, padding: 12, boxSizing: 'border-box',
        display: 'flex', flexDirection: 'column', gap: 8, minWidth: 0, boxShadow: dragging ? '0 8px 24px rgba(0,0,0,0.18)' : undefined, ...style }}>
      <header style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
        <button type="button" aria-label={t('library.widgets.reorder', { title })} aria-keyshortcuts="ArrowUp ArrowDown" onPointerDown={onHandlePointerDown}
          onKeyDown={key} style={{ ...small, cursor: dragging ? 'grabbing' : 'grab', touchAction: 'none' }} data-testid="widget-handle">
          <Icon name="move" size={16} color={colors.onSurfaceVariant} />
        </button>
        <AppText as="h3" role="heading" className="text-sm" style={{ flex: 1, fontWeight: 600, color: colors.onSurface }}>{title}</AppText>
        <button type="button" aria-label={t('library.widgets.remove', { title })} onClick={onRemove} style={small}>
          <AppText className="text-base" style={{ color: colors.onSurfaceVariant, lineHeight: '16px' }}>−</AppText>
        </button>
        <button type="button" aria-label={t(collapsed ? 'library.widgets.expand' : 'library.widgets.collapse', { title })} aria-expanded={!collapsed}
          onClick={onToggle} style={small}>
          <Icon name={collapsed ? 'arrow-down' : 'arrow-up'} size={16} color={colors.onSurfaceVariant} />
        </button>
      </header>
      {collapsed ? null : <div style={{ minHeight: 0, overflow: 'hidden', flex: 1 }}>{children}</div>}
    </section>
  );
}
