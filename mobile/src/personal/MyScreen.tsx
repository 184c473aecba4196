import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { useDesktopLayout } from '@/layout/responsiveLayout';
import { ScrollScreen } from '@/layout/Screen';
import { BUILD_VERSION } from '@/api/buildVersion';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import { useTheme } from '@/theme';
import { type LegalDocument, openLegalDocument } from './legalLinks';
import { LibraryBackups } from './LibraryBackups';
import { MyProfileCard } from './MyProfileCard';
import { MySettings } from './MySettings';
import { MySheet } from './MySheet';
import { useLibraryBackups } from './useLibraryBackups';
import { type MyModel, useMy } from './useMy';

/** The web application's version as its build states it. */
const APP_VERSION = BUILD_VERSION;
const LEGAL_DOCUMENTS: readonly LegalDocument[] = ['privacy', 'terms', 'support'];

function LegalLinks({ model }: { model: MyModel }) {
  const { t, i18n } = useTranslation();
  const open = (kind: LegalDocument) => openLegalDocument(i18n.language, kind).catch(() => {
    model.setMessage({ tone: 'error', text: t('common.legal.openFailed') });
  });
  return (
    <nav aria-label={t('my.legal')} style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
      {LEGAL_DOCUMENTS.map((kind) => (
        <Button key={kind} label={t(`common.legal.${kind}`)} variant="ghost" size="sm" suffixIcon="launch" onPress={() => void open(kind)} />
      ))}
    </nav>
  );
}

/** The personal page once its model is made: header, profile, message line, settings and footer. */
export function MyView({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const theme = useTheme();
  const desktop = useDesktopLayout();
  const backups = useLibraryBackups(model.sync);
  const { query, message, sheet, busy } = model;
  const dark = theme.colorScheme === 'dark';
  const messageLine = message && sheet === null ? (
    <AppText as="p" role={message.tone === 'error' ? 'alert' : 'status'} data-testid="my-message"
      style={{ color: message.tone === 'error' ? colors.error : colors.onSurface }}>{message.text}</AppText>
  ) : null;
  let body;
  if (query.data) {
    const settings = (
      <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 24 }}>
        <MySettings model={model} onOpenBackups={backups.show} />
        <LegalLinks model={model} />
      </div>
    );
    body = desktop ? (
      <div style={{ display: 'flex', gap: 32, alignItems: 'flex-start' }}>
        <div style={{ width: '35%', maxWidth: 300, flexShrink: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <MyProfileCard model={model} />
          {messageLine}
        </div>
        {settings}
      </div>
    ) : (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 24 }}>
        <MyProfileCard model={model} />
        {messageLine}
        {settings}
      </div>
    );
  } else if (query.isError) {
    body = <ScreenState kind="error" title={t('my.loadError')} actionLabel={t('common.startup.retry')} onAction={() => void model.reload()} />;
  } else {
    body = <ScreenState kind="loading" loadingPresentation="delayed" title={t('my.loading')} />;
  }
  return (
    <div style={{ width: '100%', maxWidth: desktop ? 1200 : 640, margin: '0 auto', display: 'flex', flexDirection: 'column', gap: 24 }}>
      <header style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
        <AppText as="h1" role="heading" className="text-2xl" style={{ fontWeight: 700 }}>{t('account.title')}</AppText>
        <IconButton accessibilityLabel={t(dark ? 'my.appearance.light' : 'my.appearance.dark')} icon={dark ? 'sun' : 'moon'} disabled={busy}
          onPress={() => void model.perform(() => theme.setPreference(dark ? 'light' : 'dark'))} />
      </header>
      {body}
      <footer style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 8, paddingBottom: 24 }}>
        <AppText as="p" style={{ fontWeight: 600 }}>{t('home.brand')}</AppText>
        <AppText as="p" style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{t('account.footer.version', { version: APP_VERSION })}</AppText>
        <div style={{ display: 'flex', gap: 8 }}>
          <Button label={t('account.footer.restart')} variant="ghost" size="sm" disabled={busy} onPress={() => model.openSheet('restart')} />
          <Button label={t('my.accountDeletion.action')} variant="ghost" destructive size="sm" disabled={busy} onPress={() => model.openSheet('accountDeletion')} />
        </div>
      </footer>
      <MySheet model={model} />
      <LibraryBackups backups={backups} />
    </div>
  );
}

/** "/my": the writer's profile and the application's settings. */
export function MyScreen() {
  useScreenActivity('my');
  const model = useMy();
  return (
    <ScrollScreen testId="my-screen" contentStyle={{ padding: 24, boxSizing: 'border-box' }}>
      <MyView model={model} />
    </ScrollScreen>
  );
}
