import { shellInternals } from './internals';

/** Rejection text of `invoke` in a page that is not running inside the desktop shell. */
export const SHELL_UNAVAILABLE = 'Desktop shell unavailable';

/**
 * Runs the shell command `name` with `args` and resolves with its JSON result. Rejects with the
 * command's error text, a plain string, exactly as the shell sent it; outside the shell it rejects
 * with `SHELL_UNAVAILABLE`, so callers must check `isInsideShell` for their own fallback first.
 */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const internals = shellInternals();
  if (!internals) throw SHELL_UNAVAILABLE;
  return (await internals.invoke(name, args)) as T;
}
