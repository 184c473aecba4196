// Whether this window is upgrading the library's database file right now. Start-up reads it to tell the
// writer what is happening and to let a long upgrade finish instead of timing it out.

type UpgradeListener = (upgrading: boolean) => void;

let upgrading = false;
const listeners = new Set<UpgradeListener>();

/** True while this window runs the upgrade steps of an older database file. */
export function isDatabaseUpgrading(): boolean {
  return upgrading;
}

/** Calls `listener` whenever the upgrade starts or ends; returns the function that stops it. */
export function subscribeDatabaseUpgrade(listener: UpgradeListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Records that an upgrade started or ended and tells the listeners. */
export function setDatabaseUpgrading(value: boolean): void {
  if (value === upgrading) return;
  upgrading = value;
  for (const listener of [...listeners]) listener(value);
}
