// Where the writer was in a document: positions, scroll anchors and their store.
export {
  type ProsePosition, type ScrollAnchor, ProsePositionStore, prosePositionKey, validProsePosition,
} from './prosePosition';
export { PROSE_NAVIGATION_EVENT, captureProseScroll, restoreProseScroll, restoreProsePosition } from './scrollAnchors';
export { prosePositionStore, useProsePosition, type ProsePositionHandle } from './useProsePosition';
export { PositionSourcesContext, type PositionSources, type ResumePoint, type StoredResumePoint } from './positionSources';
export { proseVirtualViewport, type ProseVirtualViewport } from './virtualViewport';
export { proseLargeBlockLayout, type ProseLargeBlockLayout, type LayoutRun } from './largeBlockLayout';
