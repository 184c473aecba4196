import { canvasBlob, drawImage, loadImageElement } from './canvasCodec';

/** Most covers kept decoded. */
export const COVER_CACHE_ENTRIES = 64;
/** Most estimated decoded bytes of all kept covers: 16 MiB. */
export const COVER_CACHE_BYTES = 16_777_216;

/** Scales a cover blob; the page's canvas in the application. */
export type CoverScaler = (blob: Blob, maxSide?: number) => Promise<{ blob: Blob; bytes: number }>;

let scaling: Promise<unknown> = Promise.resolve();

/**
 * A cover at most `maxSide` px on its longer side (one scaling at a time): a GIF as it is; a picture that
 * fits as it is; else redrawn as PNG. `bytes` estimates the decoded size (width x height x 4) or the file's.
 */
export function prepareWebCover(blob: Blob, maxSide = 640): Promise<{ blob: Blob; bytes: number }> {
  const run = scaling.then(async () => {
    if (blob.type === 'image/gif') return { blob, bytes: blob.size };
    const uri = URL.createObjectURL(blob);
    try {
      const image = await loadImageElement(uri);
      const scale = Math.min(1, maxSide / Math.max(image.naturalWidth, image.naturalHeight));
      const width = Math.max(1, Math.round(image.naturalWidth * scale));
      const height = Math.max(1, Math.round(image.naturalHeight * scale));
      const estimate = width * height * 4;
      if (scale >= 1) return { blob, bytes: Math.max(estimate, blob.size) };
      const canvas = await drawImage(uri, width, height).catch(() => {
        throw new Error('Cover thumbnail unavailable');
      });
      try {
        const png = await canvasBlob(canvas, 'image/png', 1).catch(() => {
          throw new Error('Cover thumbnail failed');
        });
        return { blob: png, bytes: Math.max(estimate, png.size) };
      } finally {
        canvas.width = 0;
        canvas.height = 0;
      }
    } finally {
      URL.revokeObjectURL(uri);
    }
  });
  scaling = run.catch(() => undefined);
  return run;
}

/** The decoded bytes and type of a cover, or nothing when it is not stored. */
export type CoverLoader = (key: string) => Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;

/** A bounded cache of cover object URLs: least recently used first out, covers on screen never evicted. */
export interface CoverCache {
  load(key: string, loader: CoverLoader): Promise<string | undefined>;
  retain(key: string): () => void;
  retainUri(uri: string): () => void;
  /** Entries in use order, oldest first (for tests and diagnostics). */
  keys(): string[];
}

/** A cover cache with its limits; `scale` and the URL functions are the page's unless given. */
export function createCoverCache(options: {
  entries?: number;
  bytes?: number;
  scale?: CoverScaler;
  createUrl?: (blob: Blob) => string;
  revokeUrl?: (url: string) => void;
} = {}): CoverCache {
  const maxEntries = options.entries ?? COVER_CACHE_ENTRIES;
  const maxBytes = options.bytes ?? COVER_CACHE_BYTES;
  const scale = options.scale ?? prepareWebCover;
  const createUrl = options.createUrl ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revokeUrl = options.revokeUrl ?? ((url: string) => URL.revokeObjectURL(url));
  const entries = new Map<string, { url: string; bytes: number }>();
  const retained = new Map<string, number>();
  const loading = new Map<string, Promise<string | undefined>>();

  const trim = (spare?: string) => {
    let total = [...entries.values()].reduce((sum, entry) => sum + entry.bytes, 0);
    for (const [key, entry] of [...entries]) {
      if (entries.size <= maxEntries && total <= maxBytes) break;
      if (key === spare || retained.has(key)) continue;
      revokeUrl(entry.url);
      entries.delete(key);
      total -= entry.bytes;
    }
  };

  const fill = async (key: string, loader: CoverLoader) => {
    const content = await loader(key);
    if (content === undefined) return undefined;
    const original = new Blob([content.bytes as BlobPart], { type: content.mimeType });
    const scaled = await scale(original).catch(() => ({ blob: original, bytes: original.size }));
    const url = createUrl(scaled.blob);
    const previous = entries.get(key);
    if (previous) revokeUrl(previous.url);
    entries.delete(key);
    entries.set(key, { url, bytes: scaled.bytes });
    trim(key);
    return url;
  };

  const retain = (key: string) => {
    retained.set(key, (retained.get(key) ?? 0) + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const count = (retained.get(key) ?? 1) - 1;
      if (count <= 0) retained.delete(key);
      else retained.set(key, count);
      trim();
    };
  };

  return {
    load(key, loader) {
      const pending = loading.get(key);
      if (pending) return pending;
      const cached = entries.get(key);
      if (cached) {
        entries.delete(key);
        entries.set(key, cached);
        return Promise.resolve(cached.url);
      }
      const run = fill(key, loader).finally(() => {
        if (loading.get(key) === run) loading.delete(key);
      });
      loading.set(key, run);
      return run;
    },
    retain,
    retainUri(uri) {
      const key = [...entries].find(([, entry]) => entry.url === uri)?.[0];
      return key === undefined ? () => undefined : retain(key);
    },
    keys: () => [...entries.keys()],
  };
}

const shared = createCoverCache();

/** The application's cover URL for `key`, loaded through `loader` when not cached. */
export const loadBookCoverUri = (key: string, loader: CoverLoader) => shared.load(key, loader);
/** Keeps the cover of `key` while shown; call the answer once when it is no longer shown. */
export const retainBookCover = (key: string) => shared.retain(key);
/** Keeps the cover whose URL is `uri` while shown. */
export const retainBookCoverUri = (uri: string) => shared.retainUri(uri);
