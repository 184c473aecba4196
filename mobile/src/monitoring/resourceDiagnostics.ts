/** Counters of one kind and name of resource. */
export interface ResourceCounter {
  active: number;
  acquired: number;
  released: number;
  peak: number;
}

/** One record handed to the sink. */
export interface ResourceDiagnosticRecord {
  sequence: number;
  event: string;
  counts: Record<string, ResourceCounter>;
  details?: unknown;
}

/** Counts running tasks, listeners, timers, screens and the like, while enabled. */
export interface ResourceDiagnostics {
  readonly enabled: boolean;
  snapshot(): Record<string, ResourceCounter>;
  report(event: string, details?: unknown): void;
  /** Counts one resource as active; the returned release counts once, however often it is called. */
  acquire(kind: string, name: string): () => void;
}

const noop = () => {};

/** Builds diagnostics; while disabled, acquiring and reporting do nothing. */
export function createResourceDiagnostics(enabled: boolean, sink: (record: ResourceDiagnosticRecord) => void): ResourceDiagnostics {
  const counters = new Map<string, ResourceCounter>();
  let sequence = 0;
  const snapshot = () => Object.fromEntries([...counters].map(([key, counter]) => [key, { ...counter }]));
  const report = (event: string, details?: unknown) => {
    if (!enabled) return;
    sequence += 1;
    sink(details === undefined ? { sequence, event, counts: snapshot() } : { sequence, event, counts: snapshot(), details });
  };
  return {
    enabled,
    snapshot,
    report,
    acquire(kind, name) {
      if (!enabled) return noop;
      const key = `${kind}:${name}`;
      const counter = counters.get(key) ?? { active: 0, acquired: 0, released: 0, peak: 0 };
      counters.set(key, counter);
      counter.active += 1;
      counter.acquired += 1;
      counter.peak = Math.max(counter.peak, counter.active);
      report(`acquire:${key}`);
      let released = false;
      return () => {
        if (released) return;
        released = true;
        counter.active -= 1;
        counter.released += 1;
        report(`release:${key}`);
      };
    },
  };
}

/** The application's diagnostics: created switched off; its sink would write one console line per record. */
export const resourceDiagnostics: ResourceDiagnostics = createResourceDiagnostics(false, (record) => {
  console.info(`TAVRIN_RESOURCES ${JSON.stringify(record)}`);
});

/** Runs `fn`, holding a "task" resource while it runs. */
export async function diagnosticTask<T>(name: string, fn: () => Promise<T> | T, diagnostics = resourceDiagnostics): Promise<T> {
  const release = diagnostics.acquire('task', name);
  try {
    return await fn();
  } finally {
    release();
  }
}

/** Calls `subscribe` at once; the returned unsubscribe runs once and releases a "subscription" resource. */
export function diagnosticSubscription(name: string, subscribe: () => () => void, diagnostics = resourceDiagnostics): () => void {
  const release = diagnostics.acquire('subscription', name);
  const unsubscribe = subscribe();
  let done = false;
  return () => {
    if (done) return;
    done = true;
    try {
      unsubscribe();
    } finally {
      release();
    }
  };
}

/** A timer holding a "timer" resource until it fires or is cancelled; returns the cancel function. */
export function diagnosticTimeout(name: string, fn: () => void, ms: number, diagnostics = resourceDiagnostics): () => void {
  const release = diagnostics.acquire('timer', name);
  const timer = setTimeout(() => {
    release();
    fn();
  }, ms);
  return () => {
    clearTimeout(timer);
    release();
  };
}
