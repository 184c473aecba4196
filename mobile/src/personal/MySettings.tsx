import { type ReactNode, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { SettingsRow } from '@/kit/SettingsRow';
import { useThemeColors } from '@/kit/useThemeColors';
import { MyBookmarks } from '@/library/bookmarks/MyBookmarks';
import { useBookmarks } from '@/library/bookmarks/useBookmarks';
import { readBookLocks } from '@/library/loadHome';
import { exportAllWriting } from '@/library/home/exportAll';
import { RECENT_DAY_OPTIONS } from '@/library/recentDocuments';
import { fileSaveFeedbackKey } from '@/export';
import { PublishedNotesContent } from '@/publishing/PublishedNotesContent';
import { selectPublished } from '@/publishing/publishedOrder';
import { routes } from '@/routing/routes';
import { AppLockSettingsContent } from '@/security/settings/AppLockSettingsContent';
import { useBiometric } from '@/security/BiometricProvider';
import { bookPassword } from '@/security/stores';
import { usePublications } from '@/sharing/usePublications';
import { isFontDownloaded, themePalettes, themePreferences, typographyFonts, useTheme, type Typography, type TypographyFont } from '@/theme';
import { AnalyticsSettings } from './AnalyticsSettings';
import { TipsSetting } from './TipsSetting';
import { CloudSyncOverlays, CloudSyncPanel, useCloudSyncPanel } from './CloudSyncPanel';
import { MyAIUsageCard } from './MyAIUsageCard';
import { type AppLanguage, appLanguageChoices, languageNames, readAppLanguage, setAppLanguage } from './appLanguage';
import { applyFontChoice, DOWNLOADABLE_FONTS } from './fontChoice';
import { saveRecentDays } from './profile';
import type { MyModel } from './useMy';

const SIZES = ['small', 'medium', 'large'] as const;
const SPACINGS = ['compact', 'normal', 'relaxed'] as const;
const WIDTHS = ['narrow', 'normal', 'wide'] as const;

function Group({ title, children }: { title: string; children: ReactNode }) {
  const colors = useThemeColors();
  return (
    <section aria-label={title} style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <AppText as="h2" className="text-sm" style={{ fontWeight: 600, color: colors.onSurfaceVariant }}>{title}</AppText>
      <div style={{ borderRadius: 14, overflow: 'hidden', background: colors.surfaceContainer }}>{children}</div>
    </section>
  );
}

/** A row that opens its options below it; opening one closes any other. */
function BookmarksRow({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const { items } = useBookmarks(true);
  return (
    <AccordionRow id="bookmarks" icon="bookmark" label={t('my.bookmarks.title')} value={t('my.collection.count', { count: items.length })} model={model}>
      <MyBookmarks visible inline limit={5} onClose={() => model.toggle('bookmarks')} />
    </AccordionRow>
  );
}

function PublishedNotesRow({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const publications = usePublications();
  const count = selectPublished(publications.items, '', 'recent').length;
  return (
    <AccordionRow id="publications" icon="public" coachmark="my.publications" label={t('publishedNotes.title')} value={t('my.collection.count', { count })} model={model}>
      <PublishedNotesContent model={publications} inline limit={5} />
    </AccordionRow>
  );
}

function AccordionRow({ id, label, value, icon, model, coachmark, children }: {
  id: string; label: string; value?: ReactNode; icon: string; model: MyModel; coachmark?: string; children: ReactNode;
}) {
  const open = model.expanded === id;
  return (
    <div>
      <CoachmarkTarget id={coachmark ?? ''} enabled={coachmark !== undefined} borderRadius={0}>
        <SettingsRow icon={icon} label={label} value={value} expanded={open} onPress={() => model.toggle(id)} />
      </CoachmarkTarget>
      {open ? <div data-testid={`my-options-${id}`} style={{ padding: '4px 16px 12px 48px' }}>{children}</div> : null}
    </div>
  );
}

function Choices<T extends string>({ values, current, label, onChoose, disabled, mark }: {
  values: readonly T[]; current: T; label: (value: T) => string; onChoose: (value: T) => void; disabled?: boolean; mark?: (value: T) => string | undefined;
}) {
  return (
    <div role="radiogroup">
      {values.map((value) => (
        <SettingsRow
          key={value}
          compact
          label={label(value)}
          value={mark?.(value)}
          selected={value === current}
          showTrailingWhenUnselected={false}
          disabled={disabled}
          onPress={() => onChoose(value)}
        />
      ))}
    </div>
  );
}

function LanguageOptions({ model, current, onChosen }: { model: MyModel; current: AppLanguage | null; onChosen: (value: AppLanguage) => void }) {
  const { t } = useTranslation();
  const choose = (value: AppLanguage) => void model.perform(async () => {
    await setAppLanguage(value);
    onChosen(value);
  }, { failure: 'languageSettings.error' });
  return (
    <Choices<AppLanguage>
      values={appLanguageChoices}
      current={current ?? 'device'}
      disabled={model.busy || current === null}
      label={(value) => (value === 'device' ? t('languageSettings.device') : languageNames[value])}
      onChoose={choose}
    />
  );
}

function FontOptions({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const [downloaded, setDownloaded] = useState<ReadonlySet<TypographyFont>>(new Set());
  const [download, setDownload] = useState<{ font: TypographyFont; controller: AbortController } | null>(null);
  useEffect(() => {
    let live = true;
    void Promise.all(DOWNLOADABLE_FONTS.map(async (font) => ((await isFontDownloaded(font).catch(() => false)) ? font : null)))
      .then((fonts) => { if (live) setDownloaded(new Set(fonts.filter((font) => font !== null))); });
    return () => { live = false; };
  }, []);
  const choose = (font: TypographyFont) => {
    if (font === theme.typography.font) return;
    const controller = new AbortController();
    setDownload({ font, controller });
    void model.perform(async () => {
      try {
        const result = await applyFontChoice(theme, font, controller.signal);
        if (result === 'applied') setDownloaded((current) => new Set([...current, font]));
        return result;
      } finally {
        setDownload(null);
      }
    });
  };
  return (
    <div>
      <AppText as="p" style={{ fontSize: 13 }}>{t(download ? 'my.fontDownloading' : 'my.fontDownloadDescription')}</AppText>
      <Choices<TypographyFont>
        values={typographyFonts}
        current={theme.typography.font}
        disabled={model.busy}
        label={(font) => t(`my.${font}`)}
        mark={(font) => (DOWNLOADABLE_FONTS.includes(font) && !downloaded.has(font) ? t('my.fontDownload') : undefined)}
        onChoose={choose}
      />
      {download ? <Button label={t('common.actions.cancel')} variant="ghost" size="sm" onPress={() => download.controller.abort()} /> : null}
    </div>
  );
}

function TypographyOptions<K extends 'size' | 'lineSpacing' | 'bodyWidth'>({ model, field, values, labelPrefix }: {
  model: MyModel; field: K; values: readonly Typography[K][]; labelPrefix: string;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <Choices<Typography[K]>
      values={values}
      current={theme.typography[field]}
      disabled={model.busy}
      label={(value) => t(`${labelPrefix}.${value}`)}
      onChoose={(value) => void model.perform(() => theme.setTypography({ ...theme.typography, [field]: value }))}
    />
  );
}

function AppLockRow({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const biometric = useBiometric();
  const [open, setOpen] = useState(false);
  return (
    <>
      <SettingsRow icon="lock" label={t('account.security.appLock')} value={t(model.profile?.locked ? 'account.security.on' : 'account.security.off')} onPress={() => setOpen(true)} />
      {open ? (
        <AppLockSettingsContent
          biometric={biometric}
          onCancel={() => {
            setOpen(false);
            void model.reload();
          }}
          onSaved={() => {
            void model.reload().finally(() => setOpen(false));
          }}
        />
      ) : null}
    </>
  );
}

function ExportOptions({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const exportAll = () => model.perform(async () => {
    const repository = await model.getRepository();
    const [documents, locks] = await Promise.all([repository.listDocumentSummaries(), readBookLocks(bookPassword)]);
    const hidden = new Set(locks.lockedBookIds);
    const ids = documents.filter((document) => !hidden.has(document.bookId)).map((document) => document.id);
    const result = await exportAllWriting(model.getRepository, ids, t('home.exportFilename'));
    model.setMessage({ tone: 'success', text: t(fileSaveFeedbackKey(result)) });
  });
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, alignItems: 'flex-start' }}>
      <AppText as="p" style={{ fontSize: 13 }}>{t('my.exportDescription')}</AppText>
      <Button label={t('my.exportText')} variant="secondary" size="sm" prefixIcon="file-export" disabled={model.busy} onPress={() => void exportAll()} />
    </div>
  );
}

/** The settings groups of the personal page. */
export function MySettings({ model, onOpenBackups }: { model: MyModel; onOpenBackups: () => void }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const navigate = useNavigate();
  const { profile, sync } = model;
  const cloud = useCloudSyncPanel(model);
  const [language, setLanguage] = useState<AppLanguage | null>(null);
  useEffect(() => {
    void readAppLanguage().then(setLanguage, () => setLanguage('device'));
  }, []);
  const languageValue = language === null ? '' : language === 'device' ? t('languageSettings.device') : languageNames[language];
  const chooseDays = (days: number) => void model.perform(() => saveRecentDays(days, model.getRepository), { success: 'my.saved', reload: true });

  return (
    <div data-testid="my-settings" style={{ display: 'flex', flexDirection: 'column', gap: 24 }}>
      <Group title={t('my.aiUsage.title')}>
        <AccordionRow id="aiUsage" icon="ai" label={t('my.aiUsage.title')} model={model}>
          <MyAIUsageCard />
        </AccordionRow>
      </Group>
      <Group title={t('account.sections.display')}>
        <AccordionRow id="language" icon="language" label={t('languageSettings.title')} value={languageValue} model={model}>
          <LanguageOptions model={model} current={language} onChosen={setLanguage} />
        </AccordionRow>
        <AccordionRow id="appearance" icon="theme" coachmark="my.appearance" label={t('account.display.darkMode')} value={t(`my.appearance.${theme.preference}`)} model={model}>
          <Choices values={themePreferences} current={theme.preference} disabled={model.busy} label={(value) => t(`my.appearance.${value}`)}
            onChoose={(value) => void model.perform(() => theme.setPreference(value))} />
        </AccordionRow>
        <AccordionRow id="palette" icon="palette" label={t('account.settings.themeColor')} value={t(`my.palettes.${theme.palette}`)} model={model}>
          <AppText as="p" style={{ fontSize: 13 }}>{t('my.paletteDescription')}</AppText>
          <Choices values={themePalettes} current={theme.palette} disabled={model.busy} label={(value) => t(`my.palettes.${value}`)}
            onChoose={(value) => void model.perform(() => theme.setPalette(value))} />
        </AccordionRow>
        <AccordionRow id="font" icon="typograph" label={t('account.settings.font')} value={t(`my.${theme.typography.font}`)} model={model}>
          <FontOptions model={model} />
        </AccordionRow>
        <AccordionRow id="fontSize" icon="font-size" label={t('account.settings.fontSize')} value={t(`my.size.${theme.typography.size}`)} model={model}>
          <TypographyOptions model={model} field="size" values={SIZES} labelPrefix="my.size" />
        </AccordionRow>
        <AccordionRow id="lineSpacing" icon="line-spacing" label={t('account.settings.lineSpacing')} value={t(`my.lineSpacing.${theme.typography.lineSpacing}`)} model={model}>
          <TypographyOptions model={model} field="lineSpacing" values={SPACINGS} labelPrefix="my.lineSpacing" />
        </AccordionRow>
        <AccordionRow id="bodyWidth" icon="width" label={t('account.settings.bodyWidth')} value={t(`my.bodyWidth.${theme.typography.bodyWidth}`)} model={model}>
          <TypographyOptions model={model} field="bodyWidth" values={WIDTHS} labelPrefix="my.bodyWidth" />
        </AccordionRow>
        <TipsSetting />
      </Group>
      <Group title={t('account.sections.account')}>
        <AccordionRow id="sync" icon="cloud" coachmark="my.sync" label={t('account.settings.sync')}
          value={sync.connection.kind === 'connected' ? sync.providerName : t('account.settings.disconnected')} model={model}>
          <CloudSyncPanel panel={cloud} />
        </AccordionRow>
        <CoachmarkTarget id="my.backup" borderRadius={0}>
          <SettingsRow icon="backup" label={t('driveImport.backups')} onPress={onOpenBackups} />
        </CoachmarkTarget>
        <AppLockRow model={model} />
      </Group>
      <Group title={t('account.sections.data')}>
        <CoachmarkTarget id="my.trash" borderRadius={0}>
          <SettingsRow icon="delete" label={t('library.trash.title')} onPress={() => navigate(routes.trash)} />
        </CoachmarkTarget>
        <BookmarksRow model={model} />
        <PublishedNotesRow model={model} />
        <AccordionRow id="recentDays" icon="clock" label={t('account.settings.recentWritingPeriod')}
          value={profile ? t('account.settings.days', { count: profile.days }) : undefined} model={model}>
          <Choices values={RECENT_DAY_OPTIONS.map(String)} current={String(profile?.days ?? '')} disabled={model.busy || !profile}
            label={(value) => t('account.settings.days', { count: Number(value) })} onChoose={(value) => chooseDays(Number(value))} />
        </AccordionRow>
        <AccordionRow id="export" icon="file-export" label={t('account.settings.export')} model={model}>
          <ExportOptions model={model} />
        </AccordionRow>
      </Group>
      <Group title={t('my.analytics.section')}>
        <AnalyticsSettings model={model} />
      </Group>
      <CloudSyncOverlays panel={cloud} />
    </div>
  );
}
