import { useEffect, useState } from 'react';
import { I18nextProvider } from 'react-i18next';
import { Outlet } from 'react-router';
import { baseI18nInitialization, i18n } from '@/i18n';
import { AppClockProvider } from '@/lifecycle/appClock';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { ThemeProvider } from '@/theme';
import { applyInterfaceLanguage } from './initializeI18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';

/**
 * The start-up of shared-document pages: language, theme, layout and the clock the typed views date by;
 * no database, identity or lock.
 */
export default function PublicStartup() {
  const [languageSet, setLanguageSet] = useState(false);
  useEffect(() => {
    let mounted = true;
    void baseI18nInitialization.then(applyInterfaceLanguage).catch(() => undefined).finally(() => {
      if (mounted) setLanguageSet(true);
    });
    return () => {
      mounted = false;
    };
  }, []);
  if (!languageSet) return null;
  return (
    <I18nextProvider i18n={i18n}>
      <ThemeProvider>
        <LifecycleProvider>
          <AppClockProvider>
            <ResponsiveLayoutProvider>
              <Outlet />
            </ResponsiveLayoutProvider>
          </AppClockProvider>
        </LifecycleProvider>
      </ThemeProvider>
    </I18nextProvider>
  );
}
