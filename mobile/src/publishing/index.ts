export { PublicPublishing } from './PublicPublishing';
export { PublishedNotesContent } from './PublishedNotesContent';
export { PublicationsScreen } from './PublicationsScreen';
export { selectPublished } from './publishedOrder';
