// The launch's upkeep of the library (expiring the trash, keeping its retention) writes to the database that
// the first screen reads from, and the database serves one statement after another: it waits until the
// library has shown and the writer's first search has been answered (or has not begun a while after), or,
// when the library is not what the launch shows, until the latest moment.

/** When the launch's upkeep may run. */
export interface LaunchUpkeep {
  /** The home has shown the library. */
  libraryShown(): void;
  /** A search of the library was typed. */
  searchStarted(): void;
  /** A search of the library was answered, or failed. */
  searchAnswered(): void;
  /** Resolves once the upkeep may run. */
  ready(): Promise<void>;
}

/** The waits of a `LaunchUpkeep`, in ms. */
export interface LaunchUpkeepWaits {
  /** After the library shows, for a search to begin. */
  readonly searchMs: number;
  /** From the gate's first use, whatever shows. */
  readonly latestMs: number;
}

/** The application's waits: a few seconds for a first search, a minute at most. */
export const LAUNCH_UPKEEP_WAITS: LaunchUpkeepWaits = { searchMs: 3_000, latestMs: 60_000 };

/** A gate that opens once, on the first of: a search answered, the library shown with no search begun
 * within `searchMs`, or `latestMs` after its first use. */
export function createLaunchUpkeep(waits: LaunchUpkeepWaits = LAUNCH_UPKEEP_WAITS): LaunchUpkeep {
  let resolve: () => void = () => undefined;
  const opened = new Promise<void>((done) => {
    resolve = done;
  });
  let done = false;
  let shown = false;
  let searching = false;
  let searchWait: ReturnType<typeof setTimeout> | undefined;
  let latest: ReturnType<typeof setTimeout> | undefined;
  const open = () => {
    if (done) return;
    done = true;
    clearTimeout(latest);
    clearTimeout(searchWait);
    resolve();
  };
  const begin = () => {
    if (latest === undefined && !done) latest = setTimeout(open, waits.latestMs);
  };
  return {
    libraryShown() {
      begin();
      if (shown || done) return;
      shown = true;
      if (!searching) searchWait = setTimeout(open, waits.searchMs);
    },
    searchStarted() {
      begin();
      searching = true;
      clearTimeout(searchWait);
    },
    searchAnswered: open,
    ready() {
      begin();
      return opened;
    },
  };
}

/** The application's gate. */
export const launchUpkeep: LaunchUpkeep = createLaunchUpkeep();
