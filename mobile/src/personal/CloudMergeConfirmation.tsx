import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/kit/Button';
import { Modal } from '@/overlay/Modal';

interface MergeQuestion {
  readonly displayUid: string;
  readonly hasRemoteContent: boolean;
  readonly answer: (agreed: boolean) => void;
}

/**
 * The question the sync engine asks before it merges a cloud into this library. Every question is
 * answered exactly once: dismissing the dialog or leaving the page answers no.
 */
export function useCloudMergeConfirmation() {
  const [question, setQuestion] = useState<MergeQuestion | null>(null);
  const pending = useRef<MergeQuestion | null>(null);
  const settle = useCallback((agreed: boolean) => {
    const current = pending.current;
    if (current === null) return;
    pending.current = null;
    setQuestion(null);
    current.answer(agreed);
  }, []);
  useEffect(() => () => settle(false), [settle]);
  const confirmMerge = useCallback((details: { displayUid: string; hasRemoteContent: boolean }) => new Promise<boolean>((resolve) => {
    settle(false);
    const next = { displayUid: details.displayUid, hasRemoteContent: details.hasRemoteContent, answer: resolve };
    pending.current = next;
    setQuestion(next);
  }), [settle]);
  return { question, confirmMerge, answer: settle };
}

/** The interrupting dialog of a merge question. */
export function CloudMergeConfirmation({ confirmation }: { confirmation: ReturnType<typeof useCloudMergeConfirmation> }) {
  const { t } = useTranslation();
  const { question, answer } = confirmation;
  if (question === null) return null;
  return (
    <Modal visible icon="cloud" title={t('driveImport.confirmMergeTitle', { code: question.displayUid })}
      description={t(question.hasRemoteContent ? 'driveImport.confirmMergeDescription' : 'driveImport.confirmEmptyMergeDescription')}
      onClose={() => answer(false)}>
      <div data-testid="cloud-merge-confirmation" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <Button label={t('driveImport.confirmMergeAction')} fullWidth onPress={() => answer(true)} />
        <Button label={t('common.actions.cancel')} variant="ghost" fullWidth onPress={() => answer(false)} />
      </div>
    </Modal>
  );
}
