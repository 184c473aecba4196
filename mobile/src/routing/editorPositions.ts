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
  // The resources panel's place belongs to the same document's record and survives the editor's writes.
  writeResume: (identityId, point) => localWritingSessionStore.update(identityId, (current) => {
    const kept = current?.documentId === point.documentId ? current : undefined;
    return {
      ...defaultWritingSession(point.documentId, point.bookId),
      resourcesOpen: kept?.resourcesOpen ?? false,
      resourceScroll: kept?.resourceScroll ?? 0,
      ...(kept?.resourceId === undefined ? {} : { resourceId: kept.resourceId }),
      editorVersion: 2,
      documentUpdatedAt: point.documentUpdatedAt,
      proseSelection: point.proseSelection,
      editorScroll: point.editorScroll,
    };
  }),
};
