import { sessionStoreKind } from '@/storage/sessionStore';
import { credentialsStorage, clearDeviceStorage, preferencesStorage } from '@/storage/stores';
import { withOperationLock } from '@/storage/operationLock';

/** A lock holder the test can inspect and let go. */
interface HeldLock {
  started: boolean;
  finished: boolean;
  release: () => void;
  done: Promise<void>;
}

const held = new Map<string, HeldLock>();

/** Takes `lock` under the label `label` and keeps it until the test calls `release(label)`. */
function hold(label: string, lock: string): void {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => { release = resolve; });
  const entry: HeldLock = { started: false, finished: false, release, done: Promise.resolve() };
  entry.done = withOperationLock(lock, async () => {
    entry.started = true;
    await gate;
    entry.finished = true;
  });
  held.set(label, entry);
}

const harness = {
  sessionStoreKind,
  credentials: credentialsStorage,
  preferences: preferencesStorage,
  clearDeviceStorage,
  hasLockService: () => 'locks' in navigator,
  hold,
  state: (label: string) => ({ started: held.get(label)?.started ?? false, finished: held.get(label)?.finished ?? false }),
  release: async (label: string) => {
    const entry = held.get(label);
    entry?.release();
    await entry?.done;
  },
};

Object.assign(window, { tavrinHarness: harness });
document.body.dataset.ready = 'true';

export type TavrinHarness = typeof harness;
