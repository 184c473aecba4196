import { raceAbort, throwIfAborted } from './abort';
import type { FontCatalogEntry } from './fontCatalog';

/** What the loader needs from its surroundings. */
export interface RemoteFontLoaderDeps {
  /** SHA-256 of the bytes, lower-case hex. */
  hash(bytes: Uint8Array): Promise<string>;
  /** The cached file of a digest, or null. */
  read(sha256: string): Promise<Uint8Array | null>;
  write(sha256: string, bytes: Uint8Array): Promise<void>;
  download(address: string, signal: AbortSignal): Promise<Uint8Array>;
  /** Makes the bytes available to text under the alias. */
  register(alias: string, bytes: Uint8Array): Promise<void>;
}

/** A loader over one catalogue. */
export interface RemoteFontLoader {
  /** Fetches and registers every file of a reading font. */
  load(font: string, signal?: AbortSignal): Promise<void>;
  /** The bytes of the file registered under an alias. */
  bytes(alias: string): Promise<Uint8Array>;
  /** True when every file of the font is cached with the right length and digest. */
  isDownloaded(font: string): Promise<boolean>;
}

interface FetchTask {
  promise: Promise<Uint8Array>;
  controller: AbortController;
  consumers: number;
  settled: boolean;
}

/**
 * Makes a font loader. Fetches are shared per digest: every caller waits on its own signal, and the
 * download is aborted only when the last one gives up; registrations are shared per alias.
 */
export function createRemoteFontLoader(catalogue: readonly FontCatalogEntry[], deps: RemoteFontLoaderDeps): RemoteFontLoader {
  const registered = new Set<string>();
  const registrations = new Map<string, Promise<void>>();
  const tasks = new Map<string, FetchTask>();

  const intact = async (bytes: Uint8Array | null, entry: FontCatalogEntry) =>
    bytes !== null && bytes.byteLength === entry.size && (await deps.hash(bytes)) === entry.sha256;

  const fetchFile = async (entry: FontCatalogEntry, signal: AbortSignal): Promise<Uint8Array> => {
    const cached = await deps.read(entry.sha256);
    if (await intact(cached, entry)) return cached as Uint8Array;
    throwIfAborted(signal);
    const downloaded = await deps.download(entry.address, signal);
    if (!(await intact(downloaded, entry))) throw new Error('Downloaded font integrity check failed');
    await deps.write(entry.sha256, downloaded);
    return downloaded;
  };

  const fetchShared = (entry: FontCatalogEntry, signal?: AbortSignal): Promise<Uint8Array> => {
    let task = tasks.get(entry.sha256);
    if (!task) {
      const controller = new AbortController();
      const created: FetchTask = { controller, consumers: 0, settled: false, promise: fetchFile(entry, controller.signal) };
      // Registered first, so a finished task is forgotten before any consumer hears of it.
      const forget = () => {
        created.settled = true;
        if (tasks.get(entry.sha256) === created) tasks.delete(entry.sha256);
      };
      created.promise.then(forget, forget);
      tasks.set(entry.sha256, created);
      task = created;
    }
    const shared = task;
    shared.consumers += 1;
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      shared.consumers -= 1;
      if (shared.consumers === 0 && !shared.settled) {
        shared.controller.abort();
        if (tasks.get(entry.sha256) === shared) tasks.delete(entry.sha256);
      }
    };
    const onAbort = () => release();
    signal?.addEventListener('abort', onAbort, { once: true });
    return raceAbort(shared.promise, signal).finally(() => {
      signal?.removeEventListener('abort', onAbort);
      release();
    });
  };

  const registerOnce = (alias: string, bytes: Uint8Array): Promise<void> => {
    let registration = registrations.get(alias);
    if (!registration) {
      registration = deps.register(alias, bytes).then(
        () => { registered.add(alias); registrations.delete(alias); },
        (error: unknown) => { registrations.delete(alias); throw error; },
      );
      registrations.set(alias, registration);
    }
    return registration;
  };

  return {
    async load(font, signal) {
      const entries = catalogue.filter((candidate) => candidate.font === font);
      if (entries.length === 0) throw new Error('Unsupported font family');
      await Promise.all(entries.map(async (entry) => {
        if (registered.has(entry.alias)) return;
        const bytes = await fetchShared(entry, signal);
        throwIfAborted(signal);
        await raceAbort(registerOnce(entry.alias, bytes), signal);
      }));
    },
    async bytes(alias) {
      const entry = catalogue.find((candidate) => candidate.alias === alias);
      if (!entry) throw new Error('Unsupported font');
      return fetchShared(entry);
    },
    async isDownloaded(font) {
      const entries = catalogue.filter((candidate) => candidate.font === font);
      if (entries.length === 0) return false;
      for (const entry of entries) if (!(await intact(await deps.read(entry.sha256), entry))) return false;
      return true;
    },
  };
}
