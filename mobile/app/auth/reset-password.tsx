export { ResetPasswordScreen as default } from '@/security';
