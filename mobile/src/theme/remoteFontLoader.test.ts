import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setAccessTokenProvider } from '@/api';
import { sha256Hex } from '@/storage/randomness';
import { fontCatalog, type FontCatalogEntry } from './fontCatalog';
import { readCachedFont, writeCachedFont } from './fontCache';
import { downloadFont } from './fonts';
import { createRemoteFontLoader } from './remoteFontLoader';

const bytesOf = (size: number, seed: number) => Uint8Array.from({ length: size }, (_, i) => (i * seed) % 251);

async function entryFor(font: 'suite' | 'inter', alias: string, bytes: Uint8Array): Promise<FontCatalogEntry> {
  const sha256 = await sha256Hex(bytes);
  return { font, alias, file: `${alias}.ttf`, size: bytes.byteLength, sha256, address: `/api/v1/fonts/${sha256}.ttf` };
}

/** A loader over two "suite" files whose downloads wait until the test lets them go. */
async function suiteLoader() {
  const files = new Map<string, Uint8Array>();
  const regular = bytesOf(1000, 7);
  const bold = bytesOf(1200, 11);
  const catalogue = [await entryFor('suite', 'SUITE_Regular', regular), await entryFor('suite', 'SUITE_Bold', bold)];
  for (const [entry, bytes] of [[catalogue[0], regular], [catalogue[1], bold]] as const) files.set(entry.address, bytes);
  const gates: Array<() => void> = [];
  const download = vi.fn((address: string, signal: AbortSignal) => new Promise<Uint8Array>((resolve, reject) => {
    const gate = () => resolve(files.get(address) as Uint8Array);
    signal.addEventListener('abort', () => {
      gates.splice(gates.indexOf(gate), 1);
      reject(new Error('download aborted'));
    });
    gates.push(gate);
  }));
  const register = vi.fn(async (_alias: string, _bytes: Uint8Array) => undefined);
  const cache = new Map<string, Uint8Array>();
  const loader = createRemoteFontLoader(catalogue, {
    hash: sha256Hex,
    read: async (sha) => cache.get(sha) ?? null,
    write: async (sha, bytes) => { cache.set(sha, bytes); },
    download,
    register,
  });
  const openGates = async () => {
    while (gates.length === 0) await new Promise((r) => setTimeout(r, 0));
    gates.splice(0).forEach((open) => open());
  };
  return { loader, download, register, cache, catalogue, openGates };
}

describe('remote font loader', () => {
  it('shares one download per file between two callers, and one caller giving up leaves the other', async () => {
    const { loader, download, register, openGates } = await suiteLoader();
    const first = new AbortController();
    const loadA = loader.load('suite', first.signal);
    const loadB = loader.load('suite', new AbortController().signal);
    await new Promise((r) => setTimeout(r, 0));
    first.abort();
    await expect(loadA).rejects.toMatchObject({ name: 'AbortError' });
    await openGates();
    await loadB;
    expect(download).toHaveBeenCalledTimes(2);
    expect(register.mock.calls.map(([alias]) => alias).sort()).toEqual(['SUITE_Bold', 'SUITE_Regular']);
    // Registered aliases are not fetched again.
    await loader.load('suite');
    expect(download).toHaveBeenCalledTimes(2);
  });

  it('aborts the download when its last caller gives up, and starts over afterwards', async () => {
    const { loader, download, openGates } = await suiteLoader();
    const only = new AbortController();
    const load = loader.load('suite', only.signal);
    await new Promise((r) => setTimeout(r, 0));
    only.abort();
    await expect(load).rejects.toMatchObject({ name: 'AbortError' });
    const aborted = download.mock.calls.map(([, signal]) => signal.aborted);
    expect(aborted).toEqual([true, true]);
    const again = loader.load('suite');
    await openGates();
    await again;
    expect(download).toHaveBeenCalledTimes(4);
  });

  it('uses an intact cached copy, downloads a short one again, and refuses a wrong download', async () => {
    const { loader, download, cache, catalogue, openGates } = await suiteLoader();
    const [regular, bold] = catalogue;
    cache.set(regular.sha256, bytesOf(1000, 7));
    cache.set(bold.sha256, bytesOf(1199, 11));
    expect(await loader.isDownloaded('suite')).toBe(false);
    const load = loader.load('suite');
    await openGates();
    await load;
    expect(download.mock.calls.map(([address]) => address)).toEqual([bold.address]);
    expect(cache.get(bold.sha256)?.byteLength).toBe(1200);
    expect(await loader.isDownloaded('suite')).toBe(true);

    const wrong = createRemoteFontLoader(catalogue, {
      hash: sha256Hex, read: async () => null, write: async () => undefined, register: async () => undefined,
      download: async () => bytesOf(1000, 3),
    });
    await expect(wrong.load('suite')).rejects.toThrow('Downloaded font integrity check failed');
    await expect(wrong.load('comic')).rejects.toThrow('Unsupported font family');
    await expect(wrong.bytes('Comic')).rejects.toThrow('Unsupported font');
  });
});

describe('font downloads from the backend', () => {
  const served = new Map<string, number>();
  let requests: Array<{ url: string; authorization: string | null }> = [];

  beforeEach(() => {
    requests = [];
    setAccessTokenProvider(async () => 'device-token');
    vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
      requests.push({ url, authorization: new Headers(init.headers).get('authorization') });
      const [path, query] = url.split('?');
      const size = served.get(path.slice(path.indexOf('/api/')));
      if (size === undefined) return new Response('{}', { status: 404 });
      const part = Number(new URLSearchParams(query).get('part'));
      const length = Math.max(0, Math.min(2_500_000, size - part * 2_500_000));
      return new Response(new Uint8Array(length).fill(part + 1));
    }));
    for (const entry of fontCatalog) served.set(entry.address, entry.size);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    setAccessTokenProvider(async () => null);
  });

  it('fetches a large file in parts and a small one whole, with the session only for licensed fonts', async () => {
    const noto = fontCatalog.find((entry) => entry.font === 'noto') as FontCatalogEntry;
    const bytes = await downloadFont(noto.address, new AbortController().signal);
    expect(requests.map((r) => r.url.split('?')[1])).toEqual(['part=0', 'part=1']);
    expect(bytes.byteLength).toBe(noto.size);
    expect([bytes[0], bytes[2_499_999], bytes[2_500_000], bytes[noto.size - 1]]).toEqual([1, 1, 2, 2]);
    expect(requests.every((r) => r.authorization === null)).toBe(true);

    requests = [];
    const suite = fontCatalog.find((entry) => entry.font === 'suite') as FontCatalogEntry;
    await downloadFont(suite.address, new AbortController().signal);
    expect(requests).toEqual([{ url: expect.stringContaining(`${suite.address}?part=0`), authorization: 'Device device-token' }]);
  });

  it('names the failed status and refuses unknown addresses', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const inter = fontCatalog[0];
    served.delete(inter.address);
    await expect(downloadFont(inter.address, new AbortController().signal)).rejects.toThrow('Font download failed (404)');
    await expect(downloadFont('/api/v1/fonts/x.ttf', new AbortController().signal)).rejects.toThrow('Unknown font asset');
  });

  it('keeps files in the "tavrin-fonts" database', async () => {
    expect(await readCachedFont('abc')).toBeNull();
    await writeCachedFont('abc', Uint8Array.of(1, 2, 3));
    await writeCachedFont('abc', Uint8Array.of(4, 5));
    expect(Array.from((await readCachedFont('abc')) ?? [])).toEqual([4, 5]);
  });
});
