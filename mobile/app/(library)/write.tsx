// seam: NewWritingScreen arrives with the structured writing screens; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
