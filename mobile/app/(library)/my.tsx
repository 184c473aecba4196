// seam: MyScreen arrives with settings and profile; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
