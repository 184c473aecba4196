export { RecentWritingScreen as default } from '@/library/recent/RecentWritingScreen';
