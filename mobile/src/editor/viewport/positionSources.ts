import { createContext } from 'react';

/** What "/" needs to resume the editor: the document, where the caret was and how far it was scrolled. */
export interface ResumePoint {
  documentId: string;
  bookId: string;
  documentUpdatedAt: string;
  proseSelection: { anchor: number; head: number };
  editorScroll: number;
}

/** A stored resume record as far as the editor reads it. */
export interface StoredResumePoint {
  documentId: string;
  editorScroll: number;
  editorVersion?: number;
  documentUpdatedAt?: string;
  proseSelection?: { anchor: number; head: number };
}

/** Where positions are kept: the library identity they belong to and the device's resume record. */
export interface PositionSources {
  /** The id of the identity positions are kept for; null when there is none. */
  identity(): Promise<string | null>;
  readResume(identityId: string): Promise<StoredResumePoint | null>;
  writeResume(identityId: string, point: ResumePoint): Promise<void>;
}

/** Without sources given, no identity is known, so nothing is read or written. */
export const PositionSourcesContext = createContext<PositionSources>({
  identity: async () => null,
  readResume: async () => null,
  writeResume: async () => {},
});
