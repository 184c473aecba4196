// Debounced work per key: the latest value runs after a quiet spell, and a steady stream of requests
// still runs at the latest after the maximum wait. One run per key at a time.
import { diagnosticTask, diagnosticTimeout } from '@/monitoring/resourceDiagnostics';

interface KeyState<V> {
  value: V;
  requests: number;
  dirty: boolean;
  firstRequestAt: number | null;
  cancelTimer?: () => void;
  running?: Promise<void>;
}

export class KeyedTaskScheduler<V> {
  private readonly keys = new Map<string, KeyState<V>>();

  constructor(
    private readonly task: (key: string, value: V) => Promise<void>,
    private readonly timing: { debounceMs: number; maxWaitMs: number },
    private readonly onError: (error: unknown, key: string) => void,
    private readonly now: () => number = Date.now,
  ) {
    if (timing.debounceMs < 0) throw new Error('Debounce duration must be non-negative');
    if (timing.maxWaitMs < timing.debounceMs) throw new Error('Maximum wait must be at least the debounce duration');
  }

  schedule(key: string, value: V): void {
    const state = this.keys.get(key) ?? { value, requests: 0, dirty: false, firstRequestAt: null };
    this.keys.set(key, state);
    state.value = value;
    state.requests += 1;
    state.dirty = true;
    state.firstRequestAt ??= this.now();
    state.cancelTimer?.();
    const waited = this.now() - state.firstRequestAt;
    const delay = Math.min(this.timing.debounceMs, Math.max(0, this.timing.maxWaitMs - waited));
    state.cancelTimer = diagnosticTimeout('autosave-debounce', () => {
      state.cancelTimer = undefined;
      this.execute(key).catch((error: unknown) => this.onError(error, key));
    }, delay);
  }

  async flush(key: string): Promise<void> {
    const state = this.keys.get(key);
    if (!state) return;
    state.cancelTimer?.();
    state.cancelTimer = undefined;
    if (state.running) await state.running.catch(() => undefined);
    if (state.dirty) await this.execute(key);
  }

  dispose(): void {
    for (const state of this.keys.values()) state.cancelTimer?.();
    this.keys.clear();
  }

  private async execute(key: string): Promise<void> {
    const state = this.keys.get(key);
    if (!state) return;
    while (state.running) await state.running.catch(() => undefined);
    if (!state.dirty) return;
    state.dirty = false;
    state.firstRequestAt = null;
    const seen = state.requests;
    const run = diagnosticTask('autosave-write', () => this.task(key, state.value));
    state.running = run;
    try {
      await run;
    } catch (error) {
      state.dirty = true;
      state.firstRequestAt = this.now();
      throw error;
    } finally {
      state.running = undefined;
    }
    if (state.requests !== seen && state.dirty && this.keys.get(key) === state) await this.execute(key);
  }
}
