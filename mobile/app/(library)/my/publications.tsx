export { PublicationsScreen as default } from '@/publishing/PublicationsScreen';
