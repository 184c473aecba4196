import type { StringStore } from '@/storage/stringStore';
import { safeAnalyticsEvent, type AnalyticsParams } from './analyticsEvents';

/** The writer's answer to the consent question. */
export type AnalyticsConsent = 'unknown' | 'granted' | 'denied';

/** The state subscribers see. */
export interface AnalyticsSnapshot {
  consent: AnalyticsConsent;
  ready: boolean;
  available: boolean;
  busy: boolean;
  failed: boolean;
}

/** Where analytics events go. */
export interface AnalyticsTransport {
  setEnabled(enabled: boolean): void | Promise<void>;
  reset(): void | Promise<void>;
  send(name: string, params: AnalyticsParams, userId: string | undefined): void | Promise<void>;
}

/** What a service is built from. */
export interface AnalyticsServiceOptions {
  storage: StringStore;
  transport: AnalyticsTransport;
  available: boolean;
  userId: () => Promise<string | undefined>;
}

/** Preference key of the stored consent. */
export const ANALYTICS_CONSENT_KEY = 'analytics.consent.v1';
/** Most events that may wait to be sent. */
export const MAX_PENDING_EVENTS = 32;

/** The snapshot before any service is installed. */
export const INITIAL_ANALYTICS_SNAPSHOT: AnalyticsSnapshot = Object.freeze({
  consent: 'unknown', ready: false, available: false, busy: false, failed: false,
});

/**
 * Consent, the transport switch and the send queue. Consent changes and sends share one promise
 * queue, and a generation counter makes a send queued before a consent change skip itself.
 */
export class AnalyticsService {
  private snapshot: AnalyticsSnapshot;
  private readonly listeners = new Set<(snapshot: AnalyticsSnapshot) => void>();
  private queue: Promise<void> = Promise.resolve();
  private generation = 0;
  private pending = 0;
  private readonly trackedOnce = new Set<string>();

  constructor(private readonly options: AnalyticsServiceOptions) {
    this.snapshot = { ...INITIAL_ANALYTICS_SNAPSHOT, available: options.available };
  }

  /** The current snapshot. */
  getSnapshot(): AnalyticsSnapshot {
    return this.snapshot;
  }

  /** Calls `listener` on every change; returns the unsubscribe function. */
  subscribe(listener: (snapshot: AnalyticsSnapshot) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Reads the stored consent and switches the transport to match. */
  async initialize(): Promise<void> {
    const { storage, transport, available } = this.options;
    try {
      const stored = await storage.get(ANALYTICS_CONSENT_KEY);
      const consent: AnalyticsConsent = stored === 'granted' || stored === 'denied' ? stored : 'unknown';
      if (available) await transport.setEnabled(consent === 'granted');
      this.publish({ consent, ready: true });
    } catch {
      if (available) await this.quietly(() => transport.setEnabled(false));
      this.publish({ consent: 'denied', ready: true, failed: true });
    }
  }

  /** Stores a new consent; only the newest of quick successive calls does its work. */
  setConsent(value: 'granted' | 'denied'): Promise<void> {
    const { storage, transport, available } = this.options;
    const generation = ++this.generation;
    const current = () => generation === this.generation;
    this.publish({ consent: value, busy: true, failed: false });
    return this.enqueue(async () => {
      if (!current()) return;
      try {
        if (available) await transport.setEnabled(false);
        await storage.set(ANALYTICS_CONSENT_KEY, value);
        if (available && value === 'denied') await transport.reset();
        if (available && value === 'granted' && current()) await transport.setEnabled(true);
        if (current()) this.publish({ ready: true, busy: false });
      } catch {
        if (current() && available) await this.quietly(() => transport.setEnabled(false));
        if (current()) await this.quietly(() => storage.set(ANALYTICS_CONSENT_KEY, 'denied'));
        if (current()) this.publish({ consent: 'denied', busy: false, failed: true });
      }
    });
  }

  /** Queues an allowed event for sending while consent is granted; anything else is dropped. */
  track(name: string, params?: Record<string, unknown>, once = false): Promise<void> {
    const { ready, available, busy, consent } = this.snapshot;
    if (!ready || !available || busy || consent !== 'granted' || this.pending >= MAX_PENDING_EVENTS) return Promise.resolve();
    const event = safeAnalyticsEvent(name, params);
    if (!event) return Promise.resolve();
    if (once) {
      if (this.trackedOnce.has(name)) return Promise.resolve();
      this.trackedOnce.add(name);
    }
    const generation = this.generation;
    const stillGranted = () => generation === this.generation && this.snapshot.consent === 'granted';
    this.pending += 1;
    return this.enqueue(async () => {
      try {
        if (!stillGranted()) return;
        const userId = await this.options.userId();
        if (stillGranted()) await this.options.transport.send(event.name, event.params, userId);
      } catch {
        // A lost event is not worth a failure.
      } finally {
        this.pending -= 1;
      }
    });
  }

  private enqueue(work: () => Promise<void>): Promise<void> {
    const run = this.queue.then(work);
    this.queue = run.catch(() => undefined);
    return run;
  }

  private async quietly(work: () => void | Promise<void>): Promise<void> {
    try {
      await work();
    } catch {
      // Already failing; the snapshot reports it.
    }
  }

  private publish(patch: Partial<AnalyticsSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of this.listeners) listener(this.snapshot);
  }
}
