import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { fileSaveFeedbackKey } from '@/export';
import { AppText } from '@/kit/AppText';
import { AppTextInput } from '@/kit/AppTextInput';
import { Button, IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { type LibraryCodeSaveResult, copyLibraryCode, displayedLibraryCode, saveLibraryCodeAsImage, saveLibraryCodeAsText } from '@/onboarding/libraryCode';
import { useTimedFeedback } from '@/onboarding/useTimedFeedback';
import { changeProfilePhoto, PROFILE_NAME_MAX, saveProfileName } from './profile';
import type { MyModel } from './useMy';

/** The profile: photo, library name, connection and the library code with its copy and save buttons. */
export function MyProfileCard({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { profile, busy, perform, sync } = model;
  const [editing, setEditing] = useState<string | null>(null);
  const copied = useTimedFeedback();
  const code = profile?.code ?? '';
  const connected = sync.connection.kind === 'connected';

  const saveName = async () => {
    if (editing === null) return;
    if (await perform(() => saveProfileName(editing), { success: 'my.saved', reload: true })) setEditing(null);
  };
  const saveFile = (save: (code: string) => Promise<LibraryCodeSaveResult>) => perform(async () => {
    const result = await save(code);
    model.setMessage({ tone: 'success', text: t(fileSaveFeedbackKey(result)) });
  });

  return (
    <CoachmarkTarget id="my.profile" borderRadius={16}>
      <section data-testid="my-profile" style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: 20, borderRadius: 16, background: colors.surfaceContainer }}>
        <button
          type="button"
          aria-label={t('my.changePhoto')}
          disabled={busy}
          onClick={() => void perform(() => changeProfilePhoto(), { reload: true })}
          style={{ width: 88, height: 88, borderRadius: 44, overflow: 'hidden', border: 'none', padding: 0, background: colors.surfaceContainerHigh, cursor: 'pointer', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        >
          {profile?.photo ? <img src={profile.photo} alt="" data-testid="my-photo" style={{ width: '100%', height: '100%', objectFit: 'cover' }} /> : <Icon name="man" size={40} />}
        </button>
        {editing === null ? (
          <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <AppText as="h2" data-testid="my-name" className="text-xl" style={{ fontWeight: 700, flex: 1, minWidth: 0, overflowWrap: 'anywhere' }}>
              {profile?.name || t('account.profile.defaultName')}
            </AppText>
            <IconButton accessibilityLabel={t('my.editName')} icon="pen" iconSize={18} disabled={busy} onPress={() => setEditing(profile?.name ?? '')} />
          </div>
        ) : (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
            <AppTextInput
              aria-label={t('my.libraryName')}
              placeholder={t('my.libraryName')}
              value={editing}
              maxLength={PROFILE_NAME_MAX * 2}
              onChangeText={setEditing}
              onKeyDown={(event) => { if (event.key === 'Enter') void saveName(); }}
              autoFocus
            />
            <div style={{ display: 'flex', gap: 8 }}>
              <Button label={t('my.save')} size="sm" disabled={busy || editing.trim() === ''} onPress={() => void saveName()} />
              <Button label={t('common.actions.cancel')} variant="ghost" size="sm" disabled={busy} onPress={() => setEditing(null)} />
            </div>
          </div>
        )}
        <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
          {connected ? t('my.connectedWith', { provider: sync.providerName }) : t('account.recovery.notSynced')}
        </AppText>
        {connected ? <Button label={t('account.recovery.disconnect')} variant="ghost" destructive size="sm" disabled={busy} onPress={() => model.openSheet('disconnect')} /> : null}
        <div>
          <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t('account.recovery.code')}</AppText>
          <AppText as="p" data-testid="my-code" style={{ fontFamily: 'monospace', fontSize: 18, fontWeight: 700 }}>
            {code ? displayedLibraryCode(code) : t('my.codeUnavailable')}
          </AppText>
        </div>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
          <Button label={t('account.recovery.copy')} variant="secondary" size="sm" prefixIcon="copy" disabled={!code || busy} onPress={() => void perform(async () => {
            await copyLibraryCode(code);
            copied.show({ tone: 'success', text: t('my.copied') });
          })} />
          <Button label={t('my.saveCodeImage')} variant="secondary" size="sm" disabled={!code || busy} onPress={() => void saveFile(saveLibraryCodeAsImage)} />
          <Button label={t('my.saveCodeText')} variant="secondary" size="sm" disabled={!code || busy} onPress={() => void saveFile(saveLibraryCodeAsText)} />
        </div>
        {copied.feedback ? <AppText as="p" role="status" style={{ fontSize: 13 }}>{copied.feedback.text}</AppText> : null}
      </section>
    </CoachmarkTarget>
  );
}
