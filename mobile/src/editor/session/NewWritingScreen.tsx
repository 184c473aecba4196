import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { availableWritingType, type WritingTypeId } from '@/formats';
import { EditScopeRegion } from '@/kit/EditScopeProvider';
import { ScreenState } from '@/kit/StateNotice';
import { DocumentAccessGate } from '@/library/book/accessGates';
import { useHomeQuery } from '@/library/home/useHome';
import { prepareDocument, rememberWritingType, WritingTypePicker } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';
import { NoteEditorScreen } from './NoteEditorScreen';
import { writingEditors } from './writingEditors';

const RECOVERY_PARAMS = ['savedDocumentId', 'savedDiaryId', 'savedWorldId', 'savedCastId', 'savedTimelineId'] as const;

/** The book a new piece of writing goes to, or why there is none. */
export type BookChoice = { kind: 'book'; bookId: string } | { kind: 'locked'; bookId: string } | { kind: 'none'; booksExist: boolean };

/**
 * The requested book when it is open; a requested book that is locked is asked for rather than swapped for
 * another; without a usable request, the first open book.
 */
export function chooseWritingBook(books: readonly { id: string; locked: boolean }[], requested: string | null, isUnlocked: (id: string) => boolean): BookChoice {
  const open = (book: { id: string; locked: boolean }) => !book.locked || isUnlocked(book.id);
  const wanted = requested === null ? undefined : books.find((book) => book.id === requested);
  if (wanted !== undefined) return open(wanted) ? { kind: 'book', bookId: wanted.id } : { kind: 'locked', bookId: wanted.id };
  const first = books.find(open);
  return first === undefined ? { kind: 'none', booksExist: books.length > 0 } : { kind: 'book', bookId: first.id };
}

/**
 * "/write": a new piece of writing. A stored new document named in the address reopens in the note editor;
 * otherwise a type (from the address or the picker) and a book give a draft that opens in the type's session.
 */
export function NewWritingScreen() {
  const [params] = useSearchParams();
  const bookId = params.get('bookId');
  const editorType = params.get('editorType');
  // The screen may stay mounted while the writer is elsewhere; another request starts afresh.
  return <NewWritingEntry key={`${bookId}\u0000${editorType}`} params={params} />;
}

function NewWritingEntry({ params }: { params: URLSearchParams }) {
  // Read once: the session itself adds `savedDocumentId` after its first save and must stay mounted.
  const [recoveryId] = useState(() => RECOVERY_PARAMS.map((name) => params.get(name)).find((value) => value !== null && value !== ''));
  if (recoveryId) {
    return (
      <DocumentAccessGate documentId={recoveryId}>
        <NoteEditorScreen noteId={recoveryId} libraryPath={routes.library} />
      </DocumentAccessGate>
    );
  }
  return <NewDraft requestedBookId={params.get('bookId')} requestedType={availableWritingType(params.get('editorType'))} />;
}

function NewDraft({ requestedBookId, requestedType }: { requestedBookId: string | null; requestedType: WritingTypeId | undefined }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const [type, setType] = useState<WritingTypeId | undefined>(requestedType);
  const [draft, setDraft] = useState<DocumentRecord | null>(null);
  const [createFailed, setCreateFailed] = useState(false);
  const { query } = useHomeQuery(true);
  const books = query.data?.books;
  const choice = books === undefined ? undefined : chooseWritingBook(books, requestedBookId, (id) => bookPassword.isUnlocked(id));
  const bookId = choice?.kind === 'book' ? choice.bookId : undefined;

  useEffect(() => {
    if (type === undefined || bookId === undefined || query.isError || draft !== null || createFailed) return;
    try {
      setDraft(prepareDocument(bookId));
    } catch {
      setCreateFailed(true);
    }
  }, [type, bookId, query.isError, draft, createFailed]);
  useEffect(() => {
    if (draft !== null && type !== undefined) void rememberWritingType(type);
  }, [draft, type]);

  if (draft !== null && type !== undefined) {
    const Session = writingEditors[type as keyof typeof writingEditors];
    return (
      <EditScopeRegion style={{ flex: 1, minWidth: 0, height: '100%', display: 'flex', flexDirection: 'column' }}>
        <Session key={draft.id} initial={draft} isNew />
      </EditScopeRegion>
    );
  }
  if (bookId !== undefined && type === undefined && !query.isError) {
    const book = books?.find((entry) => entry.id === bookId);
    return (
      <WritingTypePicker visible bookTitle={book?.title} onSelect={setType}
        onClose={() => navigate(requestedBookId ? routes.book(requestedBookId) : routes.library, { replace: true })} />
    );
  }
  if (query.isError) {
    return (
      <ScreenState kind="error" title={t('reading.libraryLoadErrorTitle')} actionLabel={t('reading.retry')} onAction={() => void query.refetch()} />
    );
  }
  if (createFailed) {
    return (
      <ScreenState kind="error" title={t('reading.createWritingErrorTitle')} description={t('reading.createWritingErrorDescription')}
        actionLabel={t('reading.retry')} onAction={() => setCreateFailed(false)} />
    );
  }
  if (choice === undefined || choice.kind === 'book') return <ScreenState kind="loading" loadingPresentation="delayed" />;
  if (choice.kind === 'locked') {
    return (
      <ScreenState kind="empty" icon="lock" title={t('reading.unlockRequestedBookTitle')} actionLabel={t('reading.unlockBook')}
        onAction={() => navigate(routes.bookUnlock(choice.bookId, `${location.pathname}${location.search}`))} />
    );
  }
  return (
    <ScreenState kind="empty" icon="book" title={t(choice.booksExist ? 'reading.unlockBookTitle' : 'reading.firstBookTitle')}
      actionLabel={t('reading.openLibrary')} onAction={() => navigate(routes.library)} />
  );
}
