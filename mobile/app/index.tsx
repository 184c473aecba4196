export { IndexRedirect as default } from '@/routing/IndexRedirect';
