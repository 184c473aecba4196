import { useTranslation } from 'react-i18next';
import { Icon } from '@/kit';
import { useScreenInsets } from '@/layout/screenInsets';
import { FLOATING_TAB_BAR_HEIGHT, FLOATING_TAB_BAR_MARGIN, isSelected, type Destination } from './navigation';

/** The floating tab bar of narrower windows; `shown` false slides it away and takes it out of reach. */
export function FloatingTabBar({ tabs, pathname, shown, onSelect }: {
  tabs: readonly Destination[]; pathname: string; shown: boolean; onSelect(href: string): void;
}) {
  const { t } = useTranslation();
  const { bottom } = useScreenInsets();
  const offset = shown ? 0 : 112 + bottom;
  return (
    <nav className="floating-tab-bar" data-testid="floating-tab-bar" aria-hidden={!shown} inert={!shown}
      style={{ position: 'absolute', left: '50%', bottom: FLOATING_TAB_BAR_MARGIN, height: FLOATING_TAB_BAR_HEIGHT,
        transform: `translate(-50%, ${offset}px)`, transition: 'transform 260ms cubic-bezier(0.65, 0, 0.35, 1)',
        pointerEvents: shown ? 'auto' : 'none', display: 'flex', gap: 8, padding: '0 12px', alignItems: 'center',
        borderRadius: 32, background: 'var(--color-surface, #fff)', boxShadow: '0 4px 16px rgba(0,0,0,0.12)' }}>
      {tabs.map((tab) => {
        const selected = isSelected(pathname, tab.href);
        return (
          <button key={tab.href} type="button" aria-label={t(tab.labelKey)} aria-current={selected ? 'page' : undefined}
            onClick={() => { if (tab.href !== pathname) onSelect(tab.href); }}
            style={{ background: 'none', border: 'none', cursor: 'pointer', padding: 8 }}>
            <Icon name={selected && tab.selectedTabIcon ? tab.selectedTabIcon : tab.icon} size={24} />
          </button>
        );
      })}
    </nav>
  );
}
