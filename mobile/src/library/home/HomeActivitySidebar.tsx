import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { preferencesStorage } from '@/storage';
import { SidebarWidgetPicker } from './widgets/SidebarWidgetPicker';
import { WidgetGrid, WidgetList } from './widgets/SidebarWidgets';
import { useSidebarWidgets } from './widgets/useSidebarWidgets';
import { homeSidebarWidgets } from './widgets/widgetLayout';

/** Preference telling whether the home's activity sidebar is folded ("true"). */
export const SIDEBAR_COLLAPSED_KEY = 'home.activity-sidebar-collapsed';

const ids = homeSidebarWidgets.map((widget) => widget.id);

/**
 * The home's widgets under "library.widgets.title" with the add button and picker: a list in the desktop
 * sidebar (which can be folded as a whole), a two-column grid when embedded below the bookshelf.
 */
export function HomeActivitySidebar({ embedded, renderContent }: { embedded: boolean; renderContent(id: string): ReactNode }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const widgets = useSidebarWidgets(ids);
  const [picking, setPicking] = useState(false);
  const [folded, setFolded] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let live = true;
    preferencesStorage.get(SIDEBAR_COLLAPSED_KEY).then((value) => live && setFolded(value === 'true'), () => undefined);
    return () => {
      live = false;
    };
  }, []);
  const fold = () => {
    const next = !folded;
    setFolded(next);
    void preferencesStorage.set(SIDEBAR_COLLAPSED_KEY, next ? 'true' : 'false').catch(() => undefined);
  };
  const hidden = homeSidebarWidgets.filter((widget) => !widgets.layout.order.includes(widget.id));
  const showing = embedded || !folded;
  return (
    <aside aria-label={t('library.widgets.title')} data-testid="home-widgets" ref={scroller}
      style={{ display: 'flex', flexDirection: 'column', gap: 12, minWidth: 0, overflowY: embedded ? undefined : 'auto', maxHeight: embedded ? undefined : '100%' }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
        <AppText as="h2" role="heading" className="text-base" style={{ flex: 1, fontWeight: 600, color: colors.onSurface }}>{t('library.widgets.title')}</AppText>
        <IconButton icon="plus" iconSize={20} accessibilityLabel={t('library.widgets.add')} disabled={!widgets.ready} onPress={() => setPicking(true)} />
        {embedded ? null : (
          <IconButton icon={folded ? 'arrow-down' : 'arrow-up'} iconSize={20} accessibilityLabel={t(folded ? 'library.widgets.expandAll' : 'library.widgets.collapseAll')}
            onPress={fold} />
        )}
      </div>
      {showing && widgets.layout.order.length === 0 ? (
        <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('library.widgets.empty')}</AppText>
      ) : null}
      {showing ? (
        embedded
          ? <WidgetGrid widgets={widgets} info={homeSidebarWidgets} renderContent={renderContent} />
          : <WidgetList widgets={widgets} info={homeSidebarWidgets} renderContent={renderContent} scroller={() => scroller.current} />
      ) : null}
      <SidebarWidgetPicker visible={picking} hidden={hidden} onAdd={widgets.add} onClose={() => setPicking(false)} />
    </aside>
  );
}
