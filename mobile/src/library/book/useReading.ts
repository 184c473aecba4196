import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useLocalContent } from '@/content';
import { type ExportFormat, exportWriting, fileSaveFeedbackKey } from '@/export';
import { pickBookCover } from '@/images/pickImages';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { useOverlayActions } from '@/overlay/OverlayContext';
import type { ChapterPlan, DocumentRecord } from '@/records';
import { routes } from '@/routing/routes';
import { shareWriting } from '@/sharing/sharePublicUrl';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync/context/SyncProvider';
import { useTheme } from '@/theme/ThemeContext';
import { createDocument } from '../writing/createDocument';
import { useLibraryQuery } from '../libraryQuery';
import { type ReadingData, loadReading } from './loadReading';
import { changeBookCover, moveDocumentGuarded, removeToTrash, saveBookInfo } from './libraryOperations';
import { createOperationGuard } from './operationGuard';

/** How long a trashed document can be brought back with undo, in ms. */
export const UNDO_WINDOW_MS = 6000;
/** Delay after a successful load before sync is asked to check for remote changes, in ms. */
const REMOTE_CHECK_DELAY_MS = 250;

/** Options of `useReading`. */
export interface ReadingOptions {
  /** Follow every local change (true) or only remote ones. */
  readonly observeLocalChanges?: boolean;
}

/** The library data of the reading screens with the library operations. */
export interface Reading {
  readonly query: UseQueryResult<ReadingData>;
  readonly data: ReadingData | undefined;
  readonly busy: boolean;
  /** Translation key of the current notice. */
  readonly notice: string | null;
  /** True while the last trashed document can still be restored with `undoDelete`. */
  readonly canUndo: boolean;
  remove(kind: 'book' | 'document', id: string, after?: () => void): void;
  removeConfirmed(kind: 'book' | 'document', id: string): Promise<boolean>;
  create(bookId: string, title?: string): Promise<boolean>;
  createDraft(bookId: string, title: string): Promise<DocumentRecord | false>;
  trashDocument(id: string): Promise<boolean>;
  undoDelete(): Promise<boolean>;
  saveChapterPlan(bookId: string, plan: ChapterPlan): Promise<boolean>;
  saveBook(bookId: string, title: string, description: string): Promise<boolean>;
  cover(bookId: string, reset?: boolean): Promise<boolean>;
  move(documentId: string, bookId: string): Promise<boolean>;
  export(format: ExportFormat, documentIds: readonly string[], title: string): Promise<boolean>;
  share(documentId: string): Promise<boolean>;
  toggleTheme(): Promise<boolean>;
}

/**
 * The library as the book, reading and editor screens read it, cached under ("reading", provider kind,
 * revision, bookPicker, documentId, bookId, observe flag), with the library operations behind one guard.
 */
export function useReading(bookPicker = false, documentId?: string, bookId?: string, { observeLocalChanges = true }: ReadingOptions = {}): Reading {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const overlay = useOverlayActions();
  const theme = useTheme();
  const sync = useSync();
  const { getRepository } = useLocalContent();
  const focused = useContext(ScreenFocusContext);
  const { query } = useLibraryQuery<ReadingData>({
    name: 'reading',
    revision: observeLocalChanges ? sync.contentRevision : sync.remoteContentRevision,
    details: [bookPicker, documentId ?? null, bookId ?? null, observeLocalChanges],
    active: focused,
    staleTime: 15_000,
    gcTime: documentId === undefined ? 120_000 : 0,
    load: (repository, signal) => loadReading(repository, bookPicker, documentId, signal, bookId),
  });

  // Each return to the screen reloads.
  const { refetch } = query;
  useEffect(() => {
    if (focused && sync.ready) void refetch();
  }, [focused, sync.ready, refetch]);

  // Shortly after each successful load, sync looks for remote changes.
  const { checkRemoteChanges } = sync;
  useEffect(() => {
    if (!query.isSuccess || query.isPlaceholderData) return undefined;
    const timer = setTimeout(() => checkRemoteChanges(), REMOTE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query.dataUpdatedAt, query.isSuccess, query.isPlaceholderData, checkRemoteChanges]);

  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [undoId, setUndoId] = useState<string | null>(null);
  const undoTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(undoTimer.current);
    };
  }, []);

  const latestRefetch = useRef(refetch);
  latestRefetch.current = refetch;
  const guard = useMemo(() => createOperationGuard({
    setBusy: (value) => mounted.current && setBusy(value),
    setNotice: (value) => mounted.current && setNotice(value),
    reload: () => latestRefetch.current(),
  }), []);

  const endUndo = useCallback(() => {
    clearTimeout(undoTimer.current);
    setUndoId(null);
  }, []);

  const removeConfirmed = useCallback(async (kind: 'book' | 'document', id: string) =>
    (await guard(async () => {
      await removeToTrash(await getRepository(), kind, id);
      return true;
    })) === true, [guard, getRepository]);

  const operations = useMemo(() => ({
    remove(kind: 'book' | 'document', id: string, after?: () => void) {
      overlay.show({
        title: t('reading.deleteTitle'),
        description: t('reading.deleteDescription'),
        actions: [
          { label: t('reading.cancel'), variant: 'secondary' },
          {
            label: t('reading.delete'),
            variant: 'danger',
            onPress: async () => {
              if (await removeConfirmed(kind, id)) after?.();
            },
          },
        ],
      });
    },
    removeConfirmed,
    async create(target: string, title = t('reading.untitled')) {
      const document = await guard(() => getRepository().then((store) => createDocument(store, target, title)));
      if (document === false) return false;
      navigate(routes.editNote(document.id));
      return true;
    },
    createDraft: (target: string, title: string) => guard(() => getRepository().then((store) => createDocument(store, target, title))),
    async trashDocument(id: string) {
      const done = await guard(async () => {
        await removeToTrash(await getRepository(), 'document', id);
        setNotice('reading.deleted');
        clearTimeout(undoTimer.current);
        setUndoId(id);
        undoTimer.current = setTimeout(() => {
          if (!mounted.current) return;
          setUndoId(null);
          setNotice((current) => (current === 'reading.deleted' ? null : current));
        }, UNDO_WINDOW_MS);
        return true;
      });
      return done === true;
    },
    async undoDelete() {
      const id = undoId;
      if (id === null) return false;
      const done = await guard(async () => {
        await (await getRepository()).restoreDocument(id);
        endUndo();
        setNotice('reading.restored');
        return true;
      });
      return done === true;
    },
    async saveChapterPlan(target: string, plan: ChapterPlan) {
      return (await guard(async () => {
        await (await getRepository()).saveChapterPlan(target, plan);
        return true;
      })) === true;
    },
    async saveBook(target: string, title: string, description: string) {
      return (await guard(async () => {
        await saveBookInfo(await getRepository(), target, title, description);
        return true;
      })) === true;
    },
    async cover(target: string, reset = false) {
      return (await guard(async () => {
        await changeBookCover(await getRepository(), target, reset, pickBookCover);
        return true;
      })) === true;
    },
    async move(id: string, target: string) {
      return (await guard(async () => {
        await moveDocumentGuarded(await getRepository(), bookPassword, id, target);
        return true;
      })) === true;
    },
    async export(format: ExportFormat, documentIds: readonly string[], title: string) {
      return (await guard(async () => {
        const store = await getRepository();
        const documents = await Promise.all(documentIds.map((id) => store.getDocument(id)));
        const result = await exportWriting(format, documents.filter((document) => document !== undefined), title);
        setNotice(fileSaveFeedbackKey(result));
        return true;
      })) === true;
    },
    async share(documentId: string) {
      return (await guard(async (): Promise<boolean> => {
        const repository = await getRepository();
        const document = await repository.getDocument(documentId);
        if (!document) throw new Error('PUBLIC_DOCUMENT_MISSING');
        const book = await repository.getBook(document.bookId);
        if ((await shareWriting(document, book?.title ?? '')) !== 'cancelled') setNotice('reading.shareDone');
        return true;
      })) === true;
    },
    async toggleTheme() {
      try {
        await theme.setPreference(theme.colorScheme === 'dark' ? 'light' : 'dark');
        return true;
      } catch {
        setNotice('reading.error');
        return false;
      }
    },
  }), [overlay, t, removeConfirmed, guard, getRepository, navigate, undoId, endUndo, theme]);

  return { query, data: query.data, busy, notice, canUndo: undoId !== null, ...operations };
}
