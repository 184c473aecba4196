import { AppLockSettingsEntry } from '@/security';

// seam: MyScreen (profile, AI usage, library code, published notes and the "security" accordion and sheet of its
// settings) arrives with the settings and profile screen; until then the page holds only the app lock entry,
// and saving closes the panel without a profile refetch.
/** "/my": the personal page. */
export default function MyRoute() {
  return (
    <div data-testid="my-security" style={{ padding: 24, maxWidth: 560, width: '100%', margin: '0 auto' }}>
      <AppLockSettingsEntry />
    </div>
  );
}
