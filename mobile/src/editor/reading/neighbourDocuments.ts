/** A document entry as the neighbour cards need it. */
export interface NeighbourEntry {
  id: string;
  bookId: string;
  title: string;
  updatedAt: string;
}

/** The documents of the book, most recently updated first, and where this one stands among them. */
export function bookNeighbours<T extends NeighbourEntry>(documents: readonly T[], bookId: string, noteId: string) {
  // ISO strings compare as text; equal times keep their order.
  const siblings = documents.filter((entry) => entry.bookId === bookId).sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  const place = Math.max(0, siblings.findIndex((entry) => entry.id === noteId));
  return { siblings, place, previous: siblings[place - 1], next: siblings[place + 1] };
}
