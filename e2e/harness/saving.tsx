// A bare page over the editor's saving as a writing session uses it: the entry with its recovery choice,
// the manuscript controller, and a minimal editable surface (the prose engine in a view) that checkpoints
// 600 ms after the first change since its last checkpoint. The store is the app's, on the real SQLite worker.
import { useEffect, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { EditorView } from 'prosemirror-view';
import { createLocalContent, createSqliteContentStore } from '@/content';
import { getSyncDatabase } from '@/database';
import { EditorContentProvider } from '@/editor/editorContent';
import {
  type ManuscriptDraft, prepareProseImageFiles, useEditorV2Entry, useManuscriptView, useProseV2Manuscript,
} from '@/editor/manuscript';
import { ProseEngine, newSessionEpoch } from '@/editor/prose';
import type { DocumentRecord } from '@/records';

const content = createLocalContent(() => createSqliteContentStore('library:e2e-saving', 'device-e2e'));
const CHECKPOINT_MS = 600;

/** The editable body: the engine in a view, checkpointed to the manuscript as the editor surface does. */
function Surface({ draft }: { draft: ManuscriptDraft }) {
  const manuscript = useProseV2Manuscript(draft);
  const phase = useManuscriptView(manuscript, (view) => view.phase);
  const place = useRef<HTMLDivElement>(null);
  const [status, setStatus] = useState('saved');
  const checkpoint = useRef(manuscript.onCheckpoint);
  checkpoint.current = manuscript.onCheckpoint;

  useEffect(() => {
    const engine = new ProseEngine(
      { documentId: draft.documentId, surfaceId: 'body', sessionEpoch: newSessionEpoch() },
      ProseEngine.read(draft.snapshot),
    );
    let timer: ReturnType<typeof setTimeout> | null = null;
    const save = async () => {
      timer = null;
      const snapshot = engine.snapshot();
      if (snapshot === null || !engine.dirty) return;
      setStatus('saving');
      try {
        await checkpoint.current(snapshot);
        engine.acknowledge(snapshot.revision);
        setStatus(engine.dirty ? 'pending' : 'saved');
      } catch {
        setStatus('error');
      }
    };
    const view = new EditorView(place.current, {
      state: engine.state,
      dispatchTransaction: (transaction) => {
        engine.dispatch(transaction);
        view.updateState(engine.state);
      },
    });
    const stop = engine.subscribe((changed) => {
      if (!changed) return;
      setStatus('pending');
      timer ??= setTimeout(() => void save(), CHECKPOINT_MS);
    });
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
      void save().finally(() => {
        engine.close();
        view.destroy();
      });
    };
  }, [draft]);

  return (
    <main>
      <p data-testid="phase" data-phase={phase} data-surface={status}>{phase}</p>
      <p data-testid="notice">{manuscript.notice}</p>
      <div ref={place} data-testid="body" style={{ border: '1px solid #888', minHeight: 80, padding: 8 }} />
    </main>
  );
}

/** The entry: recoveries are offered first, as the writing session does; else the editor opens. */
function Session({ document }: { document: DocumentRecord }) {
  const entry = useEditorV2Entry(document);
  const [opened, setOpened] = useState(false);
  if (entry.draft && entry.recoveries.length > 0 && !opened) {
    return (
      <section data-testid="recoveries">
        {entry.recoveries.map((recovery) => (
          <article key={recovery.sessionId} data-testid="recovery">
            <h2>{recovery.document.title}</h2>
            <p>{recovery.document.body.slice(0, 240)}</p>
            <button disabled={entry.busy} onClick={async () => setOpened(await entry.restoreRecovery(recovery))}>Restore</button>
          </article>
        ))}
        <button disabled={entry.busy} onClick={() => setOpened(true)}>Open saved</button>
      </section>
    );
  }
  if (entry.draft) return <Surface key={entry.draft.documentId} draft={entry.draft} />;
  return <p data-testid="loading">{entry.error ? 'error' : 'loading'}</p>;
}

const root = createRoot(document.getElementById('root') as HTMLElement);

const harness = {
  /** The page's content store. */
  store: () => content.getRepository(),
  /** Opens the stored document in the editor. */
  async open(documentId: string): Promise<void> {
    const stored = await (await content.getRepository()).getDocument(documentId);
    if (stored === undefined) throw new Error(`No document ${documentId}`);
    root.render(
      <EditorContentProvider getStore={content.getRepository}>
        <Session document={stored} />
      </EditorContentProvider>,
    );
  },
  /** Makes every update of a stored draft fail inside SQLite, as a full disk would, until the page goes. */
  async failDraftUpdates(): Promise<void> {
    const database = await getSyncDatabase();
    await database.execAsync(
      "CREATE TEMP TRIGGER IF NOT EXISTS full_disk BEFORE UPDATE ON editor_v2_drafts BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
    );
  },
  /** Prepares picture files with the page's own canvas; answers each prepared picture's type and size. */
  async preparePictures(files: File[]): Promise<{ type: string; width: number; height: number }[]> {
    const urls = await prepareProseImageFiles(files);
    return Promise.all(
      urls.map(async (url) => {
        const bitmap = await createImageBitmap(await (await fetch(url)).blob());
        const size = { type: url.slice(5, url.indexOf(';')), width: bitmap.width, height: bitmap.height };
        bitmap.close();
        return size;
      }),
    );
  },
};

Object.assign(window, { tavrinSaving: harness });
document.body.dataset.ready = 'true';

export type TavrinSavingHarness = typeof harness;
