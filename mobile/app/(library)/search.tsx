export { SearchScreen as default } from '@/library/search/SearchScreen';
