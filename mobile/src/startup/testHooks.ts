import type { SqliteContentStore } from '@/content';
import type { DatabaseHandle } from '@/database';

/**
 * What a browser test may set on `window.__TAVRIN_TEST_HOOKS__` before the page loads. The product never
 * defines the object, so without a test every hook is absent and start-up runs unchanged.
 */
export interface StartupTestHooks {
  /** Extra wait in milliseconds before a set-up step, by step name; one entry is used per attempt. */
  stepDelays?: Record<string, number[]>;
  /** Filled by start-up with the opened database, so a test can seed rows. */
  database?: DatabaseHandle;
  /** Filled once the content is provided: the screens' content store, whose writes reach them like the writer's. */
  content?: () => Promise<SqliteContentStore>;
}

/** The hooks a test installed, or null. */
export function startupTestHooks(): StartupTestHooks | null {
  if (typeof window === 'undefined') return null;
  const hooks = (window as { __TAVRIN_TEST_HOOKS__?: unknown }).__TAVRIN_TEST_HOOKS__;
  return typeof hooks === 'object' && hooks !== null ? (hooks as StartupTestHooks) : null;
}

/** Waits as long as a test asked for before `step`; at once without hooks. */
export async function testStepDelay(step: string): Promise<void> {
  const delay = startupTestHooks()?.stepDelays?.[step]?.shift();
  if (delay !== undefined && delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
}
