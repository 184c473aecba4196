// seam: AppPasswordSetupScreen behind PasswordSetupRouteGate arrives with the app lock; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
