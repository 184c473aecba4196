import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useTheme } from '@/theme/ThemeContext';

/** The home header: product mark and name, the search button and the light/dark toggle. */
export function HomeHeader({ searchReady, onSearch, onThemeError }: { searchReady: boolean; onSearch(): void; onThemeError(): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const theme = useTheme();
  const dark = theme.colorScheme === 'dark';
  const toggle = () => {
    theme.setPreference(dark ? 'light' : 'dark').catch(onThemeError);
  };
  return (
    <header style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
      <svg width={28} height={28} viewBox="0 0 32 32" aria-hidden="true">
        <rect width={32} height={32} rx={7} fill="#1E2A5C" />
        <path d="M8 8h16v4h-6v13h-4V12H8z" fill="#F4EFE6" />
      </svg>
      <AppText className="text-lg" style={{ flex: 1, fontWeight: 700, color: colors.onSurface }}>{t('home.brand')}</AppText>
      <CoachmarkTarget id="home.search" enabled={searchReady}>
        <IconButton icon="search" accessibilityLabel={t('library.home.search')} onPress={onSearch} />
      </CoachmarkTarget>
      <IconButton icon={dark ? 'sun' : 'moon'} accessibilityLabel={t(dark ? 'navigation.accessibility.lightMode' : 'navigation.accessibility.darkMode')} onPress={toggle} />
    </header>
  );
}
