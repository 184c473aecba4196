import { useNavigate } from 'react-router';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import { SchedulerView, saveAtOnce, schedulerAdapter, useSchedulerToday } from '@/library/writing';
import { useHomeQuery } from '@/library/home/useHome';
import type { DocumentRecord } from '@/records';
import { StructuredSessionFrame } from './StructuredSessionFrame';
import { useStructuredForm } from './useStructuredForm';

/** The scheduler's writing session: every change is saved at once; the stored document may be missing while new. */
export function SchedulerWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const navigate = useNavigate();
  const today = useSchedulerToday();
  const form = useStructuredForm(initial, schedulerAdapter, { isNew, allowMissing: isNew });
  const books = useHomeQuery(true).query.data?.books ?? [];
  const change = saveAtOnce(form);
  const back = async () => {
    if ((await form.flush()) && (await form.flush())) goBack(navigate, routes.book(form.document.bookId));
  };
  return (
    <StructuredSessionFrame type="scheduler" form={form} onBack={() => void back()} titlePlaceholder="editor.placeholders.title"
      bookButtonDisabled={books.length <= 1} beforeBookPicker={form.flush}>
      <SchedulerView data={form.data} today={today} editable onChange={change} />
    </StructuredSessionFrame>
  );
}
