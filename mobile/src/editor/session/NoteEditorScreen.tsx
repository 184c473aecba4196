import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useEditorContent } from '@/editor/editorContent';
import { EditScopeRegion } from '@/kit/EditScopeProvider';
import { useRemoteContentRevision } from '@/sync/context/SyncProvider';
import type { DocumentRecord } from '@/records';
import { recognizeWritingType } from '@/formats';
import { writingEditors } from './writingEditors';

type Lookup = { kind: 'loading' } | { kind: 'failed' } | { kind: 'missing' } | { kind: 'found'; document: DocumentRecord };

/**
 * The editor screen of one note: looks the document up, again whenever sync brought changes, and opens its
 * writing session in the screen's edit scope; a failed look-up offers a retry, a missing document the way
 * back to the library. The writer's own saves do not reload it.
 */
export function NoteEditorScreen({ noteId, libraryPath }: { noteId: string; libraryPath: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const getStore = useEditorContent();
  const [lookup, setLookup] = useState<Lookup>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const remoteContentRevision = useRemoteContentRevision();

  useEffect(() => {
    let live = true;
    // A session already open keeps showing while the newer version is read.
    setLookup((current) => (current.kind === 'found' && current.document.id === noteId ? current : { kind: 'loading' }));
    void (async () => {
      try {
        const document = await (await getStore()).getDocument(noteId);
        if (!live) return;
        setLookup((current) => {
          if (document === undefined) return { kind: 'missing' };
          // The same stored version keeps its object, so the session takes in only real changes.
          if (current.kind === 'found' && current.document.id === document.id && current.document.updatedAt === document.updatedAt) return current;
          return { kind: 'found', document };
        });
      } catch {
        if (live) setLookup({ kind: 'failed' });
      }
    })();
    return () => {
      live = false;
    };
  }, [getStore, noteId, attempt, remoteContentRevision]);

  if (lookup.kind === 'found') {
    const Session = writingEditors[recognizeWritingType(lookup.document.body) ?? 'blank'];
    return (
      <EditScopeRegion style={{ flex: 1, minWidth: 0, height: '100%', display: 'flex', flexDirection: 'column' }}>
        <Session key={noteId} initial={lookup.document} />
      </EditScopeRegion>
    );
  }
  return (
    <section style={{ padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="note-editor-state">
      {lookup.kind === 'loading' && <p role="status">{t('reading.loading')}</p>}
      {lookup.kind === 'failed' && (
        <>
          <p role="alert">{t('reading.error')}</p>
          <button type="button" onClick={() => setAttempt((count) => count + 1)}>{t('reading.retry')}</button>
        </>
      )}
      {lookup.kind === 'missing' && (
        <>
          <p>{t('reading.missing')}</p>
          <button type="button" onClick={() => navigate(libraryPath, { replace: true })}>{t('reading.openLibrary')}</button>
        </>
      )}
    </section>
  );
}
