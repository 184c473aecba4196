// seam: HomeScreen arrives with the home and library screens; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
