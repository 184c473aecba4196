// seam: NoteDetailScreen behind DocumentAccessGate arrives with the reading view; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
