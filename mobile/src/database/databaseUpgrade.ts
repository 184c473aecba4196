// Whether this window is upgrading the library's database file right now, and how far it has come. Start-up
// reads it to tell the writer what is happening and to let a long upgrade finish instead of timing it out.

type UpgradeListener = (upgrading: boolean) => void;

/** How far an upgrade has come: steps finished of all the steps it runs. */
export interface UpgradeProgress {
  readonly done: number;
  readonly total: number;
}

let upgrading = false;
let progress: UpgradeProgress | null = null;
const listeners = new Set<UpgradeListener>();

/** True while this window runs the upgrade steps of an older database file. */
export function isDatabaseUpgrading(): boolean {
  return upgrading;
}

/** The progress of the upgrade under way (the same object until it moves), or null. */
export function databaseUpgradeProgress(): UpgradeProgress | null {
  return progress;
}

/** Calls `listener` whenever the upgrade starts, moves on or ends; returns the function that stops it. */
export function subscribeDatabaseUpgrade(listener: UpgradeListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function tell(): void {
  for (const listener of [...listeners]) listener(upgrading);
}

/** Records that an upgrade started or ended and tells the listeners; an end forgets the progress. */
export function setDatabaseUpgrading(value: boolean): void {
  if (value === upgrading) return;
  upgrading = value;
  if (!value) progress = null;
  tell();
}

/** Records that `done` of the upgrade's `total` steps are finished and tells the listeners. */
export function setDatabaseUpgradeProgress(done: number, total: number): void {
  if (progress?.done === done && progress.total === total) return;
  progress = { done, total };
  tell();
}
