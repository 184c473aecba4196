/** What the panel's filters read of a catalogue entry. */
export interface FilterableResource {
  readonly id: string;
  readonly title: string;
  readonly kind: string;
  readonly location: string;
  readonly notes: string;
  readonly bookIds: readonly string[];
  readonly favorite: boolean;
  readonly tags?: readonly string[];
}

/** Which entries the source control keeps. */
export type ResourceSource = 'all' | 'document' | 'attachment';

/** The panel's filters. */
export interface ResourceFilter {
  /** Only entries attached to this book; undefined for all books. */
  readonly bookId?: string;
  readonly source: ResourceSource;
  readonly search: string;
  readonly favoritesOnly: boolean;
}

/** The library as the filters see it. */
export interface ResourceLibraryView {
  /** Every book of the library, locked or not. */
  readonly bookIds: ReadonlySet<string>;
  /** The books that are not locked or have been unlocked. */
  readonly availableBookIds: ReadonlySet<string>;
  /** Live titles of the documents, by id. */
  readonly documentTitles: ReadonlyMap<string, string>;
  /** The language the search text is lower-cased in. */
  readonly locale?: string;
}

/** An entry with a document reference's title replaced by its document's current one. */
export function withLiveTitle<T extends FilterableResource>(resource: T, titles: ReadonlyMap<string, string>): T {
  if (resource.kind !== 'document') return resource;
  const title = titles.get(resource.location);
  return title === undefined || title === resource.title ? resource : { ...resource, title };
}

function lower(text: string, locale: string | undefined): string {
  try {
    return text.toLocaleLowerCase(locale);
  } catch {
    return text.toLowerCase();
  }
}

/**
 * The entries the panel lists, in catalogue order. An entry attached to a book of the library that is not
 * available is hidden whatever the filters say, so a locked book never shows what belongs to it.
 */
export function visibleResources<T extends FilterableResource>(items: readonly T[], library: ResourceLibraryView, filter: ResourceFilter): T[] {
  const search = lower(filter.search, library.locale);
  return items.map((item) => withLiveTitle(item, library.documentTitles)).filter((item) => {
    if (item.bookIds.some((id) => library.bookIds.has(id) && !library.availableBookIds.has(id))) return false;
    if (filter.bookId !== undefined && !item.bookIds.includes(filter.bookId)) return false;
    if (filter.source === 'document' && item.kind !== 'document') return false;
    if (filter.source === 'attachment' && item.kind === 'document') return false;
    if (filter.favoritesOnly && !item.favorite) return false;
    if (search === '') return true;
    return lower([item.title, item.notes, ...(item.tags ?? [])].join(' '), library.locale).includes(search);
  });
}

/** The shown selection: the selected id while visible, else on the wide layout the first visible entry. */
export function shownSelection(visible: readonly FilterableResource[], selectedId: string | undefined, wide: boolean): string | undefined {
  if (selectedId !== undefined && visible.some((item) => item.id === selectedId)) return selectedId;
  return wide ? visible[0]?.id : undefined;
}

/** The entries attached to a book it may show: none while the book is locked, references only to open books' documents. */
export function connectedResources<T extends FilterableResource>(items: readonly T[], bookId: string, availableBookIds: ReadonlySet<string>,
  documents: ReadonlyMap<string, { title: string; bookId: string }>): T[] {
  if (!availableBookIds.has(bookId)) return [];
  return items.filter((item) => item.bookIds.includes(bookId)).flatMap((item) => {
    if (item.kind !== 'document') return [item];
    const document = documents.get(item.location);
    return document !== undefined && availableBookIds.has(document.bookId) ? [{ ...item, title: document.title }] : [];
  });
}
