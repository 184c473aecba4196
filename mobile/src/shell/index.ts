export { SHELL_INTERNALS_KEY, hostNamesMac, isInsideMacShell, isInsideShell, isMacUserAgent, shellInternals } from './internals';
export type { ShellInternals } from './internals';
export { SHELL_UNAVAILABLE, invoke } from './invoke';
export { CHANNEL_PREFIX, Channel } from './channel';
export { FLUSH_EVENT, onFlushRequest, requestFlush } from './flush';
export type { FlushRequestDetail } from './flush';
export { refuseRepeatedCompositionCommits } from './compositionCommits';
