export { TrashScreen as default } from '@/library/trash/TrashScreen';
