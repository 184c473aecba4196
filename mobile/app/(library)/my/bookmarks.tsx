export { BookmarksScreen as default } from '@/library/bookmarks/BookmarksScreen';
