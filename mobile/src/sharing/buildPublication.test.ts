import { describe, expect, it } from 'vitest';
import { T0, useContentFixture } from '@/content/testing';
import type { BookCharacter } from '@/records';
import { buildPublication } from './buildPublication';
import { createPublicationLinkPreview, PUBLICATION_PREVIEW_CACHE_SIZE } from './publicationLinkPreview';
import type { PublicLinkPreview } from './snapshotFormat';

const fixture = useContentFixture();
const T1 = '2026-03-02T08:00:00.000Z';

async function storeDocument(body: string, characters: BookCharacter[] = []) {
  const { store } = fixture();
  await store.saveBook({ id: 'book-1', title: 'Harbour', characters, createdAt: T0, updatedAt: T0 });
  await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: T0, updatedAt: T1 });
  return store;
}

const preview = (url: string): PublicLinkPreview => ({ url, title: `Title of ${new URL(url).hostname}` });

describe('buildPublication', () => {
  it('carries the previews of the links the Markdown reader finds, not of link-like text', async () => {
    const body = [
      'Read [the notice](https://a.example.com) and <https://b.example.com/page>.',
      '',
      'Not a link: `[code](https://code.example.com)`, nor ![a picture](https://img.example.com/p.png).',
      '',
      '```',
      '[fenced](https://fenced.example.com)',
      '```',
      '',
      'Again [the notice](https://A.example.com/) and [plain](http://insecure.example.com) and [third](https://c.example.com).',
    ].join('\n');
    const store = await storeDocument(body);
    const asked: string[] = [];
    const snapshot = await buildPublication(store, 'doc-1', async () => 'data:image/png;base64,AA==', async (link) => {
      asked.push(link);
      return link.includes('c.example') ? undefined : preview(link);
    });
    expect(asked).toEqual(['https://a.example.com/', 'https://b.example.com/page', 'https://c.example.com/']);
    expect(snapshot.books[0].documents[0].linkPreviews).toEqual({
      'https://a.example.com/': preview('https://a.example.com/'),
      'https://b.example.com/page': preview('https://b.example.com/page'),
    });
  });

  it('hands the image function each speaking character with its crop, and keeps the portrait as the snapshot\'s asset', async () => {
    const crop = { zoom: 2, x: 0.25, y: 0.75 };
    const portrait = await fixture().store.saveAttachment(new Uint8Array([1, 2, 3]), 'image/png', T0);
    const mira: BookCharacter = { id: 'c-1', name: 'Mira', alias: 'mira', illustrationAttachmentId: portrait.id, illustrationCrop: crop };
    const store = await storeDocument('(:mira) We made it.', [mira]);
    const calls: { id: string; crop?: unknown }[] = [];
    const snapshot = await buildPublication(store, 'doc-1', async (id, character) => {
      calls.push({ id, crop: character?.illustrationCrop });
      return 'data:image/jpeg;base64,AA==';
    });
    expect(calls).toEqual([{ id: portrait.id, crop }]);
    const [document] = snapshot.books[0].documents;
    expect(document.assets).toEqual({ 'portrait-c-1': 'data:image/jpeg;base64,AA==' });
    // The portrait travels cut already, so the reader draws it whole.
    expect(document.characters).toEqual([{ id: 'c-1', name: 'Mira', alias: 'mira', illustrationAttachmentId: 'portrait-c-1' }]);
  });
});

describe('publicationLinkPreview', () => {
  it('cuts what a snapshot may hold and drops a picture too large for it', async () => {
    const load = createPublicationLinkPreview(async (url) => ({
      url, title: 'T'.repeat(600), description: 'D'.repeat(1200), imageUri: `data:image/png;base64,${'A'.repeat(url.includes('big') ? 150_000 : 10)}`,
    }));
    const small = await load('https://small.example.com/');
    expect(small).toEqual({ url: 'https://small.example.com/', title: 'T'.repeat(500), description: 'D'.repeat(1000), imageUri: 'data:image/png;base64,AAAAAAAAAA' });
    expect(await load('https://big.example.com/')).not.toHaveProperty('imageUri');
  });

  it('loads an address once while it is among the last fifty, and a failed load yields nothing', async () => {
    const loads: string[] = [];
    const load = createPublicationLinkPreview(async (url) => {
      loads.push(url);
      if (url.includes('down')) throw new Error('request_failed');
      return { url, title: url };
    });
    expect(await load('https://down.example.com/')).toBeUndefined();
    for (let index = 0; index < PUBLICATION_PREVIEW_CACHE_SIZE; index += 1) await load(`https://p${index}.example.com/`);
    await load('https://p1.example.com/');
    expect(loads.filter((url) => url === 'https://p1.example.com/')).toHaveLength(1);
    // The first address was the oldest of fifty-one and went; it loads again.
    await load('https://down.example.com/');
    expect(loads.filter((url) => url === 'https://down.example.com/')).toHaveLength(2);
  });
});
