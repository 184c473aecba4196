import { bookPassword } from './stores';

/** Whether the book is protected: a PIN value is stored for it or it is listed. */
export const getBookProtection = (bookId: string) => bookPassword.exists(bookId);
/** The ids of the protected books. */
export const listProtectedBookIds = () => bookPassword.protectedBookIds();
/** Unlocks a book with its PIN; false for a wrong one. */
export const unlockProtectedBook = (bookId: string, pin: string) => bookPassword.unlock(bookId, pin);
/** Protects a book with a PIN. */
export const protectBook = (bookId: string, pin: string) => bookPassword.set(bookId, pin);
/** Replaces a book's PIN after verifying the old one. */
export const changeBookPassword = (bookId: string, oldPin: string, newPin: string) => bookPassword.change(bookId, oldPin, newPin);
/** Removes a book's protection after verifying its PIN. */
export const removeBookProtection = (bookId: string, pin: string) => bookPassword.remove(bookId, pin);
/** Locks every unlocked book. */
export const endBookAccessSessions = () => bookPassword.lockAll();
