export { HomeScreen as default } from '@/library/home/HomeScreen';
