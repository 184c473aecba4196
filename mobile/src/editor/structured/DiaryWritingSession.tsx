import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { IconButton } from '@/kit/Button';
import { DiaryDocumentView, diaryAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { goBack, returnTo } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import { StructuredSessionFrame } from './StructuredSessionFrame';
import { useStructuredForm } from './useStructuredForm';

/** The diary's writing session: days written in place, the appearance settings behind the more button. */
export function DiaryWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const form = useStructuredForm(initial, diaryAdapter, { isNew });
  const [settings, setSettings] = useState(false);
  const back = async () => {
    // A new diary with nothing written leaves nothing behind.
    if (isNew && form.document.body === '') {
      goBack(navigate, routes.library);
      return;
    }
    form.finish();
    if (await form.flush()) returnTo(navigate, routes.note(form.document.id));
  };
  return (
    <StructuredSessionFrame type="diary" form={form} onBack={() => void back()}
      actions={<IconButton icon="vertical-dots" accessibilityLabel={t('diary.settings')} onPress={() => setSettings(true)} />}>
      <DiaryDocumentView data={form.data} edit={form.change} onFinish={form.finish} settingsOpen={settings} onSettingsClose={() => setSettings(false)} />
    </StructuredSessionFrame>
  );
}
