import type { PositionSources } from '@/editor/viewport';
import { getStoredIdentity } from '@/identity';
import { defaultWritingSession, localWritingSessionStore } from './writingSession';

/**
 * The editor's positions over this device: the stored library identity and its writing-session record, which
 * the editor writes as version 2 with the caret and scroll so that "/" resumes it.
 */
export const editorPositionSources: PositionSources = {
  identity: async () => (await getStoredIdentity())?.id ?? null,
  readResume: (identityId) => localWritingSessionStore.read(identityId),
  writeResume: (identityId, point) => localWritingSessionStore.write(identityId, {
    ...defaultWritingSession(point.documentId, point.bookId),
    editorVersion: 2,
    documentUpdatedAt: point.documentUpdatedAt,
    proseSelection: point.proseSelection,
    editorScroll: point.editorScroll,
  }),
};
