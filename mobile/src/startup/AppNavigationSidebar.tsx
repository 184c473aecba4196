import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Icon } from '@/kit';
import { SidebarRecentBooks } from '@/library/home/SidebarRecentBooks';
import { SyncStatusLine } from '@/sync/context/SyncStatusLine';
import { installedAppVersion } from '@/updates/installedVersion';
import { openStoreUrl } from '@/updates/openStoreUrl';
import { builtInUpdatePolicy, resolveUpdateMode } from '@/updates/updatePolicy';
import { destinations, isSelected } from './navigation';
import { useNavigationPreferences } from './navigationPreferences';
import { useResponsiveLayout } from '@/layout/responsiveLayout';

/** Width of the collapsed rail. */
export const COLLAPSED_RAIL_WIDTH = 72;

// The store address to offer an update from, when the build names one and this version is below its targets.
function updateAddress(installed: string): string | null {
  const policy = builtInUpdatePolicy();
  if (!policy.storeUrl) return null;
  return resolveUpdateMode(installed, policy) === 'none' ? null : policy.storeUrl;
}

// The application's icon as the shell draws it: a rounded ink-blue tile with a pale "T".
function AppIcon() {
  return (
    <svg width={24} height={24} viewBox="0 0 32 32" aria-hidden="true">
      <rect width={32} height={32} rx={7} fill="#1E2A5C" />
      <path d="M8 8h16v4h-6v13h-4V12H8z" fill="#F4EFE6" />
    </svg>
  );
}

/** The sidebar of wide windows: brand, destinations, recent books, the sync status, version and collapse toggle. */
export function AppNavigationSidebar({ pathname }: { pathname: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { railWidth } = useResponsiveLayout();
  const { collapsed, setCollapsed } = useNavigationPreferences();
  const version = installedAppVersion();
  const updateUrl = updateAddress(version);
  const go = (href: string) => navigate(href, { replace: true });
  return (
    <nav className="app-sidebar" data-testid="app-sidebar" data-collapsed={collapsed}
      style={{ width: collapsed ? COLLAPSED_RAIL_WIDTH : railWidth, display: 'flex', flexDirection: 'column', flexShrink: 0,
        borderRight: '1px solid var(--color-border, #ddd)', padding: 12, gap: 8, boxSizing: 'border-box' }}>
      <button type="button" className="app-sidebar-brand" onClick={() => go('/library')}
        style={{ display: 'flex', alignItems: 'center', gap: 8, background: 'none', border: 'none', cursor: 'pointer', textAlign: 'left' }}>
        <span style={{ width: 32, height: 32, background: '#fff', borderRadius: 8, display: 'grid', placeItems: 'center' }}>
          <AppIcon />
        </span>
        {collapsed ? null : <span><strong>Tavrin</strong><br /><small>{t('library.home.brandTagline')}</small></span>}
      </button>
      {destinations.map((destination) => {
        const selected = isSelected(pathname, destination.href);
        return (
          <button key={destination.href} type="button" aria-current={selected ? 'page' : undefined}
            aria-label={t(destination.labelKey)} onClick={() => go(destination.href)}
            style={{ display: 'flex', alignItems: 'center', gap: 10, padding: 8, borderRadius: 8, border: 'none', cursor: 'pointer',
              background: selected ? 'var(--color-surface-variant, #eee)' : 'transparent', fontWeight: selected ? 600 : 400 }}>
            <Icon name={destination.icon} size={24} />
            {collapsed ? null : <span>{t(destination.labelKey)}</span>}
          </button>
        );
      })}
      <SidebarRecentBooks pathname={pathname} collapsed={collapsed} />
      <div style={{ flex: 1 }} />
      <SyncStatusLine compact={collapsed} />
      {updateUrl ? (
        <button type="button" aria-label={t('navigation.sidebar.update')} onClick={() => void openStoreUrl(updateUrl).catch(() => undefined)}>
          <Icon name="download" size={20} />{collapsed ? null : t('navigation.sidebar.update')}
        </button>
      ) : null}
      {collapsed ? null : <small className="app-sidebar-version">{t('common.versionLabel', { version })}</small>}
      <button type="button" onClick={() => setCollapsed(!collapsed)}
        aria-label={t(collapsed ? 'navigation.sidebar.expand' : 'navigation.sidebar.collapse')}
        style={{ background: 'none', border: 'none', cursor: 'pointer', alignSelf: 'flex-start' }}>
        <Icon name={collapsed ? 'arrow-right-ios' : 'arrow-left-ios'} size={20} />
      </button>
    </nav>
  );
}
