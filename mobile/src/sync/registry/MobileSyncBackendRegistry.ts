import type { StringStore } from '@/storage';
import { ACTIVE_PROVIDER_KEY, type SyncBackendKind } from './backendDescriptor';
import { type MobileSyncBackend, type SyncBackendEnvironment, type SyncBackendParts, createMobileSyncBackend } from './createMobileSyncBackend';
import type { SyncContentStore } from './syncContentStore';

/**
 * The registered backends with the device's durable choice of the active one. The choice is read on the
 * first `getActive` and changes only through `select`.
 */
export class MobileSyncBackendRegistry<Store extends SyncContentStore = SyncContentStore> {
  private active: Promise<MobileSyncBackend<Store>> | undefined;

  constructor(
    private readonly backends: readonly MobileSyncBackend<Store>[],
    private readonly preferences: StringStore,
    private readonly defaultKind: SyncBackendKind,
  ) {
    if (!backends.some((backend) => backend.kind === defaultKind)) throw new Error('The default sync provider is not registered');
  }

  /** The backend the stored choice names; a missing or unknown choice is replaced by the default. */
  getActive(): Promise<MobileSyncBackend<Store>> {
    this.active ??= this.readActive().catch((error: unknown) => {
      this.active = undefined;
      throw error;
    });
    return this.active;
  }

  private async readActive(): Promise<MobileSyncBackend<Store>> {
    const stored = await this.preferences.get(ACTIVE_PROVIDER_KEY);
    const found = this.backends.find((backend) => backend.kind === stored);
    if (found !== undefined) return found;
    await this.preferences.set(ACTIVE_PROVIDER_KEY, this.defaultKind);
    return this.byKind(this.defaultKind)!;
  }

  /** Makes the backend of `kind` the active one; choosing the active kind writes nothing. */
  async select(kind: SyncBackendKind): Promise<MobileSyncBackend<Store>> {
    const target = this.byKind(kind);
    if (target === undefined) throw new Error(`Sync provider is not available: ${kind}`);
    const active = await this.getActive();
    if (active.kind === kind) return active;
    await this.preferences.set(ACTIVE_PROVIDER_KEY, kind);
    this.active = Promise.resolve(target);
    return target;
  }

  /** Every backend in catalogue order. */
  list(): readonly MobileSyncBackend<Store>[] {
    return this.backends;
  }

  private byKind(kind: string): MobileSyncBackend<Store> | undefined {
    return this.backends.find((backend) => backend.kind === kind);
  }
}

/** One catalogue entry: a backend's parts other than the shared preferences and id source. */
export type SyncBackendEntry = Omit<SyncBackendParts, 'preferences' | 'ids'>;

/**
 * Builds every backend of the catalogue and the registry over them; the default is the first available
 * backend, or the first backend when none is.
 */
export function createSyncBackendCatalog<Store extends SyncContentStore>(
  entries: readonly SyncBackendEntry[],
  preferences: StringStore,
  ids: SyncBackendParts['ids'],
  environment: SyncBackendEnvironment<Store>,
): MobileSyncBackendRegistry<Store> {
  if (entries.length === 0) throw new Error('At least one cloud provider must be registered');
  const backends = entries.map((entry) => createMobileSyncBackend({ ...entry, preferences, ids }, environment));
  const preferred = backends.find((backend) => backend.availability.available) ?? backends[0];
  return new MobileSyncBackendRegistry(backends, preferences, preferred.kind);
}
