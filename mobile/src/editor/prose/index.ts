// The writing editor's document model and engine.
export { proseSchema, blockDecoration } from './schema';
export {
  safeProseHref,
  isProseImageSource,
  isProseColor,
  isProseImageWidth,
  isCharacterAlias,
  isProseAlignment,
  isProseBlockColor,
  proseAlignments,
  proseBlockColors,
  type ProseAlignment,
  type ProseBlockColor,
  type ProseAnnotations,
} from './rules';
export { plainProse } from './plainProse';
export { blockIdentityPlugin } from './blockIdentity';
export { proseAutoLink } from './autoLink';
export { normalizeNativeTextBlocks, type NativeTextBlocksResult } from './nativeTextBlocks';
export { proseMatches, type ProseMatch } from './matches';
export { readProseSnapshot, proseSnapshot, storedProse, type ProseSnapshot, type StoredProseNode } from './snapshot';
export { inlineClipboardSlice } from './clipboard';
export {
  installProseTemplates,
  proseTemplates,
  type ProseTemplates,
  type ProseTemplate,
  type ProseTemplateKind,
  type ProseRichDay,
  type ManuscriptTemplate,
} from './templates';
export {
  SurfaceLifetime,
  newSessionEpoch,
  pendingLimit,
  type SurfaceIdentity,
  type SurfaceCommand,
  type CommandResult,
} from './surfaceLifetime';
export {
  ProseEngine,
  mapLogLimit,
  historyDepth,
  type ProseBookmark,
  type ProseEngineSummary,
  type ProseLinkAtSelection,
  type ProseImageInput,
  type ProseTiming,
} from './engine';
export type { ProseLinkTarget, ProseOutlineEntry, ProseAttachmentAt } from './documentQueries';
export type { ProseFormat } from './formatting';
export { proseCommand, proseListKeys } from './commands';
