import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { createPreviewCache } from './previewCache';
import { documentPreviewLinks } from './documentPreviewLinks';
import { parseLinkPreview, type LinkPreviewData } from './parseLinkPreview';
import { previewUrl } from './previewUrl';

const PAGE = 'https://news.example.com/story/1';
const KB512 = 512_000;

describe('previewUrl', () => {
  // The rule's cases are shared with the shell's fetch, which must request what the page asks for.
  const table = JSON.parse(
    readFileSync(new URL('../../../../src/link_preview/tests/url_rule_cases.json', import.meta.url), 'utf8'),
  ) as { cases: { url: string; href: string | null }[] };

  it.each(table.cases.map((c) => [c.url, c.href] as const))('%s gives %s', (input, expected) => {
    expect(previewUrl(input)).toBe(expected ?? undefined);
  });

  it('gives an address that it takes again unchanged', () => {
    for (const { url } of table.cases) {
      const normalised = previewUrl(url);
      if (normalised !== undefined) expect(previewUrl(normalised)).toBe(normalised);
    }
  });
});

const longTitle = 'T'.repeat(300);
// 159 letters and then an emoji: a cut at 160 would keep half of it.
const emojiAtCut = `${'a'.repeat(159)}😀 and more`;

const pageCases: [string, string, Partial<LinkPreviewData> & { absent?: (keyof LinkPreviewData)[] }][] = [
  ['og:title wins over the title element', '<title>Plain</title><meta property="og:title" content="Open graph">', { title: 'Open graph' }],
  ['neither gives the host name', '<p>nothing</p>', { title: 'news.example.com' }],
  ['line breaks and tabs collapse to one line', '<TITLE>\n  One\n\t two  \n</TITLE >', { title: 'One two' }],
  ['a 300 character title is cut to 160', `<title>${longTitle}</title>`, { title: 'T'.repeat(160) }],
  ['a cut never splits a surrogate pair', `<meta property="og:title" content="${emojiAtCut}">`, { title: 'a'.repeat(159) }],
  ['property in capitals counts; the second og:title is ignored', '<META PROPERTY="OG:TITLE" CONTENT="First"><meta property="og:title" content="Second">', { title: 'First' }],
  ['single quotes and bare values', "<meta name=description content='A calm sea'><meta property=og:title content=Bare>", { title: 'Bare', description: 'A calm sea' }],
  ['&amp; decodes, &AMP; stays', '<meta property="og:title" content="Salt &amp; pepper &AMP; more">', { title: 'Salt & pepper &AMP; more' }],
  ['hex with a lower-case x and its decimal twin decode alike; capital X stays', '<meta property="og:title" content="&#x41;&#65;&#X41;">', { title: 'AA&#X41;' }],
  ['code point zero and a surrogate stay as written', '<meta property="og:title" content="&#0;&#xD800;&#55296;">', { title: '&#0;&#xD800;&#55296;' }],
  ['a description is trimmed; an empty one is left out', '<meta name="description" content="  Calm  "><title>x</title>', { description: 'Calm' }],
  ['an empty description is absent', '<meta name="description" content="   "><title>x</title>', { absent: ['description'] }],
  ['a relative og:image resolves against the page', '<meta property="og:image" content="/img/a.png">', { imageUrl: 'https://news.example.com/img/a.png' }],
  ['an http image is dropped', '<meta property="og:image" content="http://cdn.example.com/a.png">', { absent: ['imageUrl'] }],
  ['secure_url comes first', '<meta property="og:image" content="https://a.example.com/1.png"><meta property="og:image:secure_url" content="https://b.example.com/2.png">', { imageUrl: 'https://b.example.com/2.png' }],
  ['a meta tag inside a longer name is not a meta tag', '<metadata property="og:title" content="No"><title>Yes</title>', { title: 'Yes' }],
  // Hostile pages of the full page limit: each must be read in one forward pass.
  ['512 KB of an unclosed meta tag', `<title>Safe</title><meta ${'a'.repeat(KB512)}`, { title: 'Safe' }],
  ['512 KB of attribute names without values', `<title>Safe</title><meta ${'a-b:c '.repeat(KB512 / 6)}>`, { title: 'Safe' }],
  // An unclosed quote is read as a bare value, as the attribute grammar reads it.
  ['512 KB of an unclosed quoted value', `<meta property="og:title" content="${'x'.repeat(KB512)}>`, { title: `"${'x'.repeat(159)}` }],
  ['512 KB of meta openings', `${'<meta '.repeat(KB512 / 6)}>`, { title: 'news.example.com' }],
  ['512 KB of an unclosed title', `<title>${'&#1'.repeat(KB512 / 3)}`, { title: 'news.example.com' }],
  ['512 KB of title closers that never close', `<title>x${'</title '.repeat(KB512 / 8)}`, { title: 'news.example.com' }],
  ['512 KB of entity starts in a title', `<title>${'&#x'.repeat(KB512 / 3)}</title>`, { title: '&#x'.repeat(KB512 / 3).slice(0, 160) }],
];

describe('parseLinkPreview', () => {
  it.each(pageCases)('%s', (_name, html, expected) => {
    const { absent = [], ...fields } = expected;
    const preview = parseLinkPreview(html, PAGE);
    expect(preview).toMatchObject({ url: PAGE, ...fields });
    for (const key of absent) expect(preview).not.toHaveProperty(key);
  });
});

describe('documentPreviewLinks', () => {
  it.each([
    ['the same link three times and two others', '[a](https://a.example.com) [a](https://a.example.com)\n\n[a](https://a.example.com) [b](https://b.example.com) [c](https://c.example.com)',
      ['https://a.example.com/', 'https://b.example.com/', 'https://c.example.com/']],
    ['five distinct links give the first three', [1, 2, 3, 4, 5].map((n) => `[${n}](https://s${n}.example.com)`).join(' '),
      ['https://s1.example.com/', 'https://s2.example.com/', 'https://s3.example.com/']],
    ['raw HTML links and bare addresses are not found', '<a href="https://h.example.com">h</a> and https://bare.example.com', []],
    ['an angle-bracket autolink is found', 'See <https://auto.example.com/x>.', ['https://auto.example.com/x']],
    ['refused addresses are skipped', '[l](http://plain.example.com) [m](https://localhost./) [n](https://ok.example.com)', ['https://ok.example.com/']],
  ])('%s', (_name, body, expected) => {
    expect(documentPreviewLinks(body)).toEqual(expected);
  });
});

describe('preview cache', () => {
  it('keeps four previews, evicts the oldest for a fifth, and fetches again after five minutes', async () => {
    let time = 0;
    const loads: string[] = [];
    const cache = createPreviewCache(async (url) => {
      loads.push(url);
      if (url.includes('fail')) throw new Error('request_failed');
      return { url, title: url };
    }, () => time);
    for (const name of ['a', 'b', 'c', 'd']) await cache.get(`https://${name}.example.com/`);
    await cache.get('https://a.example.com/');
    expect(loads).toHaveLength(4);
    await cache.get('https://e.example.com/');
    await cache.get('https://a.example.com/');
    expect(loads.filter((url) => url.startsWith('https://a.'))).toHaveLength(2);
    // A failure is kept as nothing for the same time.
    expect(await cache.get('https://fail.example.com/')).toBeUndefined();
    expect(await cache.get('https://fail.example.com/')).toBeUndefined();
    expect(loads.filter((url) => url.includes('fail'))).toHaveLength(1);
    time += 300_001;
    await cache.get('https://fail.example.com/');
    expect(loads.filter((url) => url.includes('fail'))).toHaveLength(2);
  });
});
