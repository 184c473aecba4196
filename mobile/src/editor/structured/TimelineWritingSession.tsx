import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { IconButton } from '@/kit/Button';
import { TimelineEditor, timelineAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import { StructuredSessionFrame } from './StructuredSessionFrame';
import { createTimelineStarter } from './timelineStarter';
import { useStructuredForm } from './useStructuredForm';

/** The timeline's writing session: the editor with its autosave; a new timeline starts with three events. */
export function TimelineWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const form = useStructuredForm(initial, timelineAdapter, { isNew, starter: () => createTimelineStarter(t) });

  const back = async () => {
    form.finish();
    if (!(await form.flush())) return;
    if (isNew && form.document.body !== '') navigate(routes.book(form.document.bookId));
    else goBack(navigate, routes.library);
  };
  const read = async () => {
    // An empty body is first written as the empty model, so the reading view finds a timeline.
    if (form.document.body === '') form.change((model) => model);
    if (await form.flush()) navigate(routes.note(form.document.id));
  };
  return (
    <StructuredSessionFrame type="timeline" form={form} onBack={() => void back()}
      actions={<IconButton icon="book-opened" accessibilityLabel={t('timeline.read')} onPress={() => void read()} />}>
      <TimelineEditor data={form.data} onChange={form.change} onFinish={form.finish} />
    </StructuredSessionFrame>
  );
}
