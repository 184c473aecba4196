import type { DatabaseHandle, SqlValue, TransactionHandle } from '@/database';
import { DATABASE_CHANNEL, createWebSharedDatabase, getSyncDatabase, openLocalDatabase } from '@/database';

// A bare page over the database modules. `shared()` is the handle the app gets, built here with an open
// function that also notes whether this page opened the file (that is, became the owner).

let openedHere = false;
let handle: DatabaseHandle | null = null;
const traffic = { requests: 0, answers: 0 };
new BroadcastChannel(DATABASE_CHANNEL).addEventListener('message', (event: MessageEvent) => {
  const data = event.data as Record<string, unknown>;
  if ('request' in data) traffic.requests += 1;
  if ('response' in data) traffic.answers += 1;
});

function shared(): DatabaseHandle {
  handle ??= createWebSharedDatabase(async () => {
    openedHere = true;
    return openLocalDatabase(true);
  });
  return handle;
}

/** A transaction held open by the test, one statement at a time. */
interface HeldTransaction {
  step: (sql: string, parameters?: SqlValue[]) => Promise<unknown>;
  finish: () => void;
  done: Promise<unknown>;
}
const transactions = new Map<string, HeldTransaction>();

function begin(label: string): void {
  let transactionHandle!: TransactionHandle;
  let finish!: () => void;
  let started!: () => void;
  let stepFailure: Error | null = null;
  const ready = new Promise<void>((resolve) => { started = resolve; });
  const finished = new Promise<void>((resolve) => { finish = resolve; });
  const done = shared().withExclusiveTransactionAsync(async (transaction) => {
    transactionHandle = transaction;
    started();
    await finished;
    // A failed statement fails the task, as it would in a store operation.
    if (stepFailure) throw stepFailure;
    return 'committed';
  }).catch((failure: unknown) => `failed: ${failure instanceof Error ? failure.message : String(failure)}`);
  transactions.set(label, {
    step: async (sql, parameters = []) => {
      await ready;
      return transactionHandle.runAsync(sql, parameters).catch((failure: Error) => {
        stepFailure = failure;
        return `failed: ${failure.message}`;
      });
    },
    finish,
    done,
  });
}

const harness = {
  owner: () => openedHere,
  traffic: () => ({ ...traffic }),
  run: (sql: string, parameters: SqlValue[] = []) => shared().runAsync(sql, parameters),
  all: (sql: string, parameters: SqlValue[] = []) => shared().getAllAsync(sql, parameters),
  exec: (sql: string) => shared().execAsync(sql),
  failure: (sql: string) => shared().execAsync(sql).then(() => null, (failure: Error & { code?: number }) => ({ name: failure.name, message: failure.message, code: failure.code ?? null })),
  begin,
  step: (label: string, sql: string, parameters?: SqlValue[]) => transactions.get(label)!.step(sql, parameters),
  commit: (label: string) => {
    const held = transactions.get(label)!;
    held.finish();
    return held.done;
  },
  outcome: (label: string) => transactions.get(label)!.done,
  appHandle: async (sql: string) => (await getSyncDatabase()).getAllAsync(sql),
};

Object.assign(window, { tavrinDatabase: harness });
document.body.dataset.ready = 'true';

export type TavrinDatabaseHarness = typeof harness;
