import { useTranslation } from 'react-i18next';
import { CastDocumentView, useCastHistory } from '@/cards';
import { castAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { createCastStarter } from './castStarter';
import { StructuredSessionFrame } from './StructuredSessionFrame';
import { useCardSessionBack } from './useCardSessionBack';
import { useStructuredForm } from './useStructuredForm';

/** The cast's writing session: the cards and the relationship map with undo; a new cast starts with three cards. */
export function CastWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const { t } = useTranslation();
  const form = useStructuredForm(initial, castAdapter, { isNew, starter: () => createCastStarter(t) });
  const history = useCastHistory(form.data, form.change);
  const back = useCardSessionBack(form);
  return (
    <StructuredSessionFrame type="cast" form={form} onBack={() => void back()}>
      <CastDocumentView data={form.data} title={form.title} edit={history.edit} undo={history.undo} undoCount={history.undoCount}
        onFinish={() => {
          history.finish();
          form.finish();
        }} />
    </StructuredSessionFrame>
  );
}
