/** "/my": the personal page. */
export { MyScreen as default } from '@/personal';
