import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useEditorContent } from '@/editor/editorContent';
import { type ManuscriptDraft, useProseV2Manuscript } from '@/editor/manuscript';
import { type SurfaceIdentity, newSessionEpoch } from '@/editor/prose';
import { type CheckpointStatus, ProseSurface } from '@/editor/surface';
import { PositionSourcesContext, type ProsePosition, useProsePosition } from '@/editor/viewport';
import { openExternalLink } from './externalLinks';
import { combinedSaveState, saveLabelKey } from './saveState';
import { useProseV2Bridge } from './useProseV2Bridge';

/** The time the draft's document was last stored: its projection's, else the original's. */
const documentTime = (draft: ManuscriptDraft) => (draft.document ?? draft.original).updatedAt;

/**
 * The writing screen of one draft: header with the save state, the editor surface wired to the draft's
 * controller, the saved position, and the writing-session record that lets "/" come back here.
 */
export function ManuscriptScreen({ draft }: { draft: ManuscriptDraft }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const getStore = useEditorContent();
  const sources = useContext(PositionSourcesContext);
  const [identity] = useState<SurfaceIdentity>(() => ({ documentId: draft.documentId, surfaceId: 'body', sessionEpoch: newSessionEpoch() }));
  const manuscript = useProseV2Manuscript(draft);
  const position = useProsePosition(draft.documentId, documentTime(draft));
  const bridge = useProseV2Bridge(identity);
  const [surfaceStatus, setSurfaceStatus] = useState<CheckpointStatus>('saved');
  const [bookTitle, setBookTitle] = useState<string | null>(null);
  const [linkNotice, setLinkNotice] = useState('');
  const lastPosition = useRef<ProsePosition | null>(null);
  const saveState = combinedSaveState(manuscript.phase, surfaceStatus);
  const latest = useRef(manuscript);
  latest.current = manuscript;

  useEffect(() => {
    let live = true;
    const bookId = manuscript.currentDocumentInfo().bookId;
    void getStore().then((store) => store.getBook?.(bookId)).then((book) => {
      if (live) setBookTitle(book?.title ?? null);
    }).catch(() => undefined);
    return () => {
      live = false;
    };
  }, [getStore, manuscript]);

  // The position and the writing-session record, both under the document's current time.
  const record = useCallback(async (at: ProsePosition) => {
    const current = latest.current;
    if (!current.persisted) return;
    const { bookId, updatedAt } = current.currentDocumentInfo();
    await position.record(at, updatedAt).catch(() => undefined);
    const identityId = await sources.identity().catch(() => null);
    if (identityId === null) return;
    await sources.writeResume(identityId, {
      documentId: draft.documentId, bookId, documentUpdatedAt: updatedAt,
      proseSelection: { anchor: at.anchor, head: at.head }, editorScroll: at.scrollTop,
    }).catch(() => undefined);
  }, [draft.documentId, sources, position]);

  const onPositionChange = useCallback((at: ProsePosition) => {
    lastPosition.current = at;
    return record(at);
  }, [record]);

  // Every save gives the document a new time, so the position is recorded again under it.
  useEffect(() => {
    if (manuscript.phase === 'saved' && lastPosition.current !== null) void record(lastPosition.current);
  }, [manuscript.phase, record]);

  const flushAndSave = useCallback(async (): Promise<boolean> => {
    const flushed = await bridge.send({ kind: 'flush' });
    if (!flushed.applied) return false;
    try {
      await latest.current.save();
      return true;
    } catch {
      return false;
    }
  }, [bridge]);

  const labels = useMemo(() => ({
    Bold: t('editor.actions.bold'),
    Italic: t('editor.actions.italic'),
    'Text color': t('editorV2Draft.textColor'),
    Highlight: t('editor.actions.highlight'),
    Undo: t('editor.actions.historyUndo'),
    Redo: t('editor.actions.historyRedo'),
    Preview: t('editor.actions.preview'),
    'Retry save': t('reading.retry'),
    'Editor v2 body': t('reading.body'),
    'Editor v2 tools': t('reading.body'),
    'Save status': t('reading.save'),
    saved: t('reading.saved'),
    saving: t('reading.saving'),
    pending: t('reading.saving'),
    error: t('editorV2Draft.readError'),
  }), [t]);

  const synchronized = manuscript.synchronized;
  const heading = {
    title: manuscript.title,
    titleLabel: t('editor.placeholders.title'),
    titlePlaceholder: t('editor.placeholders.title'),
    bookTitle: bookTitle ?? t('editor.actions.selectBook'),
    bookLabel: t('editor.actions.selectBook'),
    statistics: [
      t('editor.stats.charactersShort', { count: manuscript.stats.characters }),
      t('editor.stats.wordsShort', { count: manuscript.stats.words }),
    ].join(' · '),
    storageNote: t(synchronized ? 'editorV2Draft.shared' : 'editorV2Draft.localOnly'),
    ...(synchronized ? {} : { adoptLabel: t('editorV2Draft.adopt') }),
  };

  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%', minHeight: 0 }} data-testid="manuscript-screen">
      <header style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '8px 16px' }}>
        <button type="button" onClick={async () => {
          if (await flushAndSave()) navigate(-1);
        }}>{t('common.actions.back')}</button>
        <span role="status" aria-live="polite" data-save-state={saveState} style={{ flex: 1, textAlign: 'center' }}>
          {t(saveLabelKey(saveState))}
        </span>
        <button type="button" onClick={() => void flushAndSave()}>{t('reading.save')}</button>
      </header>
      <div style={{ padding: '0 16px' }}>
        {manuscript.phase === 'error' && (
          <button type="button" onClick={() => void latest.current.save().catch(() => undefined)}>{t('reading.retry')}</button>
        )}
        <p aria-live="polite">{linkNotice || manuscript.notice}</p>
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        {position.ready ? (
          <ProseSurface
            identity={identity}
            initial={manuscript.initial}
            initialPosition={position.initial}
            onCheckpoint={manuscript.onCheckpoint}
            onPositionChange={onPositionChange}
            onStatusChange={setSurfaceStatus}
            documentHeading={heading}
            onTitleChange={(title) => manuscript.updateMetadata({ title })}
            onOpenLink={(href) => openExternalLink(href).then(
              () => setLinkNotice(''),
              (error: unknown) => setLinkNotice(error instanceof Error ? error.message : String(error)),
            )}
            richTools
            commands={bridge.commands}
            onCommandResult={bridge.receive}
            labels={labels}
          />
        ) : (
          <p>{t('reading.loading')}</p>
        )}
      </div>
    </div>
  );
}
