import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Button } from '@/kit/Button';
import { visibleBodyText } from '@/editor/counts';
import type { EditorV2Recovery } from '@/editor/drafts';
import { type ManuscriptDraft, compareRecovery, useEditorV2Entry } from '@/editor/manuscript';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import type { DocumentRecord } from '@/records';
import { ManuscriptScreen } from './ManuscriptScreen';
import { recoveryPreview } from './recoveryPreview';

// What a recovery card shows of its text: the start of it when it only adds to the saved text; otherwise the
// saved passage and the recovery's beside each other, since restoring it would remove saved text.
function RecoveryText({ recovery, draft }: { recovery: EditorV2Recovery; draft: ManuscriptDraft }) {
  const { t } = useTranslation();
  // Compared as the writer reads them, so Markdown markers neither show nor count as removed text.
  const saved = visibleBodyText((draft.document ?? draft.original).body);
  const comparison = compareRecovery(saved, visibleBodyText(recovery.document.body));
  if (comparison.onlyAdds) return <p style={{ whiteSpace: 'pre-wrap' }}>{recoveryPreview(recovery.document.body)}</p>;
  const side = { flex: '1 1 0', minWidth: 0, margin: 0, whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' } as const;
  return (
    <div data-testid="recovery-comparison" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <p>{t('editorV2Draft.restoreReplaces')}</p>
      <div style={{ display: 'flex', gap: 12 }}>
        <figure style={side}>
          <figcaption><strong>{t('editorV2Draft.savedVersion')}</strong></figcaption>
          <p data-testid="recovery-saved">{comparison.saved}</p>
        </figure>
        <figure style={side}>
          <figcaption><strong>{t('editorV2Draft.recoveryVersion')}</strong></figcaption>
          <p data-testid="recovery-unsaved">{comparison.recovery}</p>
        </figure>
      </div>
    </div>
  );
}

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
            <RecoveryText recovery={recovery} draft={draft} />
            {recovery.baseRevision !== draft.revision && <p>{t('editorV2Draft.recoveryConflict')}</p>}
            <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
              <Button label={t('editorV2Draft.restoreRecovery')} size="sm" disabled={entry.busy} onPress={() => void (async () => {
                if (await entry.restoreRecovery(recovery)) setOpened(true);
              })()} />
              <Button label={t('editorV2Draft.discardRecovery')} variant="secondary" size="sm" disabled={entry.busy}
                onPress={() => void entry.discardRecovery(recovery.sessionId).catch(() => undefined)} />
            </div>
          </article>
        ))}
        <div>
          <Button label={t('editorV2Draft.openSaved')} variant="secondary" disabled={entry.busy} onPress={() => setOpened(true)} />
        </div>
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
      <button type="button" onClick={() => goBack(navigate, routes.library)}>{t('reading.openLibrary')}</button>
    </section>
  );
}
