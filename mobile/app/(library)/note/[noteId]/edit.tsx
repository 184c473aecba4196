// seam: NoteEditorScreen behind DocumentAccessGate arrives with the note editor; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
