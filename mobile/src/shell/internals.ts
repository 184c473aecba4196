/** The object the desktop shell injects into its own pages; the page's only way to reach native code. */
export interface ShellInternals {
  /** Runs a native command; resolves with its JSON result or rejects with its error text (a string). */
  invoke(name: string, args: object): Promise<unknown>;
  /** Registers a per-call channel and returns its id. */
  registerChannel(onMessage: (message: unknown) => void): number;
  /** Forgets a channel; later messages for it are dropped. */
  unregisterChannel(id: number): void;
  /**
   * Called by native code: hands message number `index` to channel `id`, in index order. `page` names
   * the document whose call opened the channel; a message for another document (one that was
   * replaced by a reload) or for a closed channel is dropped, and the answer false tells the shell.
   */
  deliver(id: number, index: number, message: unknown, page?: string): boolean | void;
  /** Called by native code before the window closes: runs the page's flush handlers (see `onFlushRequest`). */
  flush?(): Promise<unknown>;
  /** The operating system of a shell that stands in for the Mac one ("linux"); a Mac's shell names none. */
  readonly os?: string;
}

/** Name of the property under which the shell defines its internals on `window`. */
export const SHELL_INTERNALS_KEY = '__TAVRIN_INTERNALS__';

function isShellInternals(value: unknown): value is ShellInternals {
  if (typeof value !== 'object' || value === null) return false;
  const candidate = value as Record<string, unknown>;
  return typeof candidate.invoke === 'function'
    && typeof candidate.registerChannel === 'function'
    && typeof candidate.unregisterChannel === 'function';
}

/** The shell's internals when this page runs inside the desktop shell, else null. */
export function shellInternals(): ShellInternals | null {
  const value: unknown = (globalThis as unknown as Record<string, unknown>)[SHELL_INTERNALS_KEY];
  return isShellInternals(value) ? value : null;
}

/** True when this page runs inside the desktop shell. */
export function isInsideShell(): boolean {
  return shellInternals() !== null;
}

/** True for a user agent that names a Mac ("Macintosh" or "Mac OS X"). */
export function isMacUserAgent(userAgent: string): boolean {
  return userAgent.includes('Macintosh') || userAgent.includes('Mac OS X');
}

/**
 * Whether texts may call this computer "this Mac": everywhere but inside a shell that says it runs on
 * another system (a page outside the shell keeps the Mac's wording, as the product's own).
 */
export function hostNamesMac(): boolean {
  const os = shellInternals()?.os;
  return os === undefined || os === 'macos';
}

/** True inside the shell on a Mac (the shell presents the Mac user agent on every desktop). */
export function isInsideMacShell(): boolean {
  return isInsideShell() && typeof navigator !== 'undefined' && isMacUserAgent(navigator.userAgent);
}
