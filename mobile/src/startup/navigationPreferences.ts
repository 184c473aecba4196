import { useCallback, useEffect, useState } from 'react';
import { preferencesStorage } from '@/storage';

/** Preference key of the sidebar's collapsed state. */
export const NAVIGATION_COLLAPSED_KEY = 'navigation.desktop-collapsed';

/** The sidebar's collapsed state over its preference ("true"; anything else counts as false). */
export function useNavigationPreferences(): { collapsed: boolean; setCollapsed(value: boolean): void } {
  const [collapsed, setState] = useState(false);
  useEffect(() => {
    let mounted = true;
    void preferencesStorage.get(NAVIGATION_COLLAPSED_KEY).then((value) => {
      if (mounted) setState(value === 'true');
    }, () => undefined);
    return () => {
      mounted = false;
    };
  }, []);
  const setCollapsed = useCallback((value: boolean) => {
    setState(value);
    void preferencesStorage.set(NAVIGATION_COLLAPSED_KEY, String(value)).catch(() => undefined);
  }, []);
  return { collapsed, setCollapsed };
}
