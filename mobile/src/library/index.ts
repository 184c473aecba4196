// The library screens: home, book screen, access gates and the shared pieces they are built from.
export { HomeScreen } from './home/HomeScreen';
export { BookRoute } from './BookRoute';
export { BookDetailScreen } from './book/BookDetailScreen';
export { BookAccessGate, DocumentAccessGate } from './book/accessGates';
export { BookPickerSheet } from './book/BookPickerSheet';
export { useReading, type Reading } from './book/useReading';
export { loadReading, type ReadingData, type ReadingDocument } from './book/loadReading';
export { chapterNumbers, manuscriptOrder } from './book/chapterPlan';
export { selectDocuments, type DocumentSort } from './book/selectDocuments';
export { loadAttachmentThumbnailUri, loadAttachmentUris, useDocumentImages } from './book/documentImages';
export { ImageActionsSheet, ImageLightbox, READING_IMAGE_HEIGHT, ReadingImage } from './book/ReadingImage';
export { ExportSheet } from './book/ExportSheet';
export { useSheetNavigation } from './book/useSheetNavigation';
export { DocumentCard } from './book/DocumentCard';
export { buildHomeContent, type BookPresentation, type HomeBook, type HomeContent, type HomeDocument } from './homeContent';
export { checkQueryActivity, loadHome, resolveActivityTimeZone, type HomeData } from './loadHome';
export { migrateLegacyTime } from './legacyTime';
export {
  RECENT_DAY_OPTIONS, RECENT_PAGE_SIZE, groupRecentDocuments, isRecentDays, recentGroup, selectRecentDocuments,
} from './recentDocuments';
export { appLocale, formatAppDate, formatAppDateTime, formatAppNumber, formatHomeDate } from './dates';
export { BookInfoForm } from './BookInfoForm';
export { BookCover } from './covers/BookCover';
export { BookShape } from './covers/BookShape';
export { useBookCover } from './covers/useBookCover';
export { useCoverContrast } from './covers/useCoverContrast';
export { createHomeBook } from './home/createHomeBook';
export { DesktopRecentBooks } from './home/DesktopRecentBooks';
export { useSidebarWidgets } from './home/widgets/useSidebarWidgets';
export {
  addWidget, findWidgetDrop, homeSidebarWidgets, moveWidget, normalizeWidgetLayout, placeWidget, placeWidgets, removeWidget,
} from './home/widgets/widgetLayout';
export { activityLevel, homeActivity } from './home/widgets/homeActivity';
export { useLibraryQuery } from './libraryQuery';
export { LibrarySearchOverlay } from './search/LibrarySearchOverlay';
export { SearchScreen } from './search/SearchScreen';
export { SearchResultSnippet } from './search/SearchResultSnippet';
export { useLibrarySearch } from './search/useLibrarySearch';
export { RecentWritingScreen } from './recent/RecentWritingScreen';
export { useRecentWriting } from './recent/useRecentWriting';
export { TrashScreen } from './trash/TrashScreen';
export { useTrash } from './trash/useTrash';
export { BookmarksScreen } from './bookmarks/BookmarksScreen';
export { CollectionScreen } from './bookmarks/CollectionScreen';
export { MyBookmarks } from './bookmarks/MyBookmarks';
export { loadBookmarks, type ParagraphBookmark } from './bookmarks/loadBookmarks';
export { useBookmarks } from './bookmarks/useBookmarks';
export type { BookmarkSort } from './bookmarks/bookmarkOrder';
