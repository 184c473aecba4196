import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useEditorV2Entry } from '@/editor/manuscript';
import type { DocumentRecord } from '@/records';
import { ManuscriptScreen } from './ManuscriptScreen';

const RECOVERY_PREVIEW_UNITS = 240;

/**
 * The general writing session of a stored document: the recovery prompt while unsaved changes of an earlier
 * session wait, else the manuscript screen; loading and error states while the draft is read or created.
 */
export function GeneralWritingSession({ initial, isNew = false }: { initial: DocumentRecord; isNew?: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const entry = useEditorV2Entry(initial, isNew);
  const [opened, setOpened] = useState(false);
  const draft = entry.draft;

  if (draft && entry.recoveries.length > 0 && !opened) {
    return (
      <section data-testid="recovery-prompt" style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: 16, overflow: 'auto' }}>
        <h2>{t('editorV2Draft.recoveryTitle')}</h2>
        <p>{t('editorV2Draft.recoveryDescription')}</p>
        {entry.error && <p role="alert">{t('editorV2Draft.readError')}</p>}
        {entry.recoveries.map((recovery) => (
          <article key={recovery.sessionId} style={{ border: '1px solid #8886', borderRadius: 8, padding: 12 }}>
            <h3>{recovery.document.title}</h3>
            <p>{recovery.document.body.slice(0, RECOVERY_PREVIEW_UNITS)}</p>
            {recovery.baseRevision !== draft.revision && <p>{t('editorV2Draft.recoveryConflict')}</p>}
            <button type="button" disabled={entry.busy} onClick={async () => {
              if (await entry.restoreRecovery(recovery)) setOpened(true);
            }}>{t('editorV2Draft.restoreRecovery')}</button>
            <button type="button" disabled={entry.busy} onClick={() => void entry.discardRecovery(recovery.sessionId).catch(() => undefined)}>
              {t('editorV2Draft.discardRecovery')}
            </button>
          </article>
        ))}
        <button type="button" disabled={entry.busy} onClick={() => setOpened(true)}>{t('editorV2Draft.openSaved')}</button>
      </section>
    );
  }
  if (draft) {
    const original = draft.original;
    const sourceChanged = initial.body !== original.body || initial.title !== original.title || initial.bookId !== original.bookId;
    return (
      <ManuscriptScreen key={draft.documentId} draft={draft} isNew={isNew} sourceChanged={sourceChanged} onReload={() => {
        setOpened(false);
        entry.retry();
      }} />
    );
  }
  return (
    <section style={{ padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }}>
      <p role={entry.error ? 'alert' : 'status'}>{entry.error ? t('editorV2Draft.readError') : t('reading.loading')}</p>
      {entry.error && (
        <button type="button" onClick={() => (draft === null ? void entry.migrate() : entry.retry())}>{t('reading.retry')}</button>
      )}
      <button type="button" onClick={() => navigate(-1)}>{t('reading.openLibrary')}</button>
    </section>
  );
}
