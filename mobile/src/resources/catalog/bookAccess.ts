/** What the catalogue needs of the book protection: which books are protected and which are open now. */
export interface BookAccess {
  /** Calls the listener after every change of the lock state; answers the function that unsubscribes. */
  subscribe(listener: () => void): () => void;
  /** True when the book is protected. */
  exists(bookId: string): Promise<boolean>;
  /** True when the book was unlocked in this page since it was last locked. */
  isUnlocked(bookId: string): boolean;
}
