// seam: ResetPasswordScreen arrives with password reset; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
