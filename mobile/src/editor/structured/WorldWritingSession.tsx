import { WorldDocumentView } from '@/cards';
import { worldAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { StructuredSessionFrame } from './StructuredSessionFrame';
import { useCardSessionBack } from './useCardSessionBack';
import { useStructuredForm } from './useStructuredForm';

/** The world's writing session: its cards written in place; a new world starts empty. */
export function WorldWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const form = useStructuredForm(initial, worldAdapter, { isNew });
  const back = useCardSessionBack(form);
  return (
    <StructuredSessionFrame type="world" form={form} onBack={() => void back()}>
      <WorldDocumentView data={form.data} edit={form.change} onFinish={form.finish} />
    </StructuredSessionFrame>
  );
}
