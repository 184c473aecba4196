export { routes, isSafeInternalReturnPath, isWritingPath } from './routes';
export {
  LocalWritingSessionStore, clearLocalWritingSession, defaultWritingSession, localWritingSessionStore, parseWritingSession,
  writingSessionKey,
} from './writingSession';
export type { WritingSession } from './writingSession';
export { buildRouteTable } from './routeTable';
export type { RouteNode } from './routeTable';
export { resolveResumeTarget } from './resumeTarget';
export type { ResumeSources } from './resumeTarget';
export { NotFoundScreen } from './NotFoundScreen';
export { IndexRedirect } from './IndexRedirect';
export { earlierPath, followHistory, goBack, hasEarlierEntry, returnTo } from './historyTrail';
