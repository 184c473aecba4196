import { routes } from './routes';
import type { WritingSession } from './writingSession';

/** What the index route needs to find the path to resume. */
export interface ResumeSources {
  getStoredIdentity(): Promise<{ id: string } | null>;
  readSession(identityId: string): Promise<WritingSession | null>;
  clearSession(identityId: string): Promise<void>;
  documentExists(documentId: string): Promise<boolean>;
}

/**
 * The path "/" leads to: the editor of the last writing session's document when it still exists, else the
 * library. A session whose document is gone is cleared; any failure gives the library.
 */
export async function resolveResumeTarget(sources: ResumeSources): Promise<string> {
  try {
    const identity = await sources.getStoredIdentity();
    if (!identity) return routes.library;
    const session = await sources.readSession(identity.id);
    if (!session) return routes.library;
    if (await sources.documentExists(session.documentId)) return routes.editNote(session.documentId);
    await sources.clearSession(identity.id);
    return routes.library;
  } catch {
    return routes.library;
  }
}
