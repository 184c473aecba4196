import type { SearchHit } from '@/content';
import { routes } from '@/routing/routes';

/** Where a search result leads: a book to its screen, a document to its reading route. */
export const searchResultPath = (item: SearchHit) => (item.entityType === 'book' ? routes.book(item.id) : routes.note(item.id));
