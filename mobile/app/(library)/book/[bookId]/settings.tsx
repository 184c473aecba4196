// seam: BookDetailScreen opened on its settings arrives with the book screen; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
