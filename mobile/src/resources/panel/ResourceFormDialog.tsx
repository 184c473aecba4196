import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import type { useResourceForm } from './useResourceForm';

/** The note and link form: name, the address of a link and notes. */
export function ResourceFormDialog({ form }: { form: ReturnType<typeof useResourceForm> }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const state = form.form;
  const link = state?.kind === 'link';
  return (
    <Modal visible={state !== null} title={t(state?.editing ? 'reading.edit' : 'resources.add')} icon={link ? 'link' : 'text-note'}
      onClose={form.close} dismissible={!form.saving} hasUnsavedChanges={false}>
      <form style={{ display: 'flex', flexDirection: 'column', gap: 12 }} onSubmit={(event) => { event.preventDefault(); void form.save(); }}>
        <TextField label={t('resources.name')} value={state?.name ?? ''} onChangeText={(name) => form.change({ name })} autoFocus />
        {link ? (
          <TextField label={t('resources.url')} value={state?.url ?? ''} onChangeText={(url) => form.change({ url })} type="url"
            autoCapitalize="off" autoCorrect="off" spellCheck={false} />
        ) : null}
        <TextField label={t('resources.notes')} value={state?.notes ?? ''} onChangeText={(notes) => form.change({ notes })} multiline />
        {form.failed ? <AppText role="alert" className="text-sm" style={{ color: colors.error }}>{t('resources.error')}</AppText> : null}
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
          <Button label={t('common.actions.cancel')} variant="ghost" disabled={form.saving} onPress={form.close} />
          <Button label={t('reading.save')} disabled={!form.canSave} loading={form.saving} onPress={() => void form.save()} />
        </div>
      </form>
    </Modal>
  );
}
