// The benches' documents: "doc-<words>" of `words` words in paragraphs of 80 in the book "Bench", written in the
// page through the screens' content store.

import { type WebDriver, expect } from '../../e2e/webdriver/tavrin';

const SEED = `const done = arguments[arguments.length - 1];
  const sizes = arguments[0];
  (async () => {
    const hooks = window.__TAVRIN_TEST_HOOKS__;
    while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    const vocabulary = ('the a of and to in was her his that with for had on at not but from they she which were said ' +
      'would there their all when been one what into could him over time down only about then after before river stone ' +
      'window morning letter garden silent winter harbour candle shadow road quiet').split(' ');
    let state = 7;
    const word = () => { state = (state * 1103515245 + 12345) % 2147483648; return vocabulary[state % vocabulary.length]; };
    await store.saveBook({ id: 'book-bench', title: 'Bench', description: '', createdAt: at, updatedAt: at });
    for (const size of sizes) {
      const paragraphs = [];
      for (let written = 0; written < size; written += 80) {
        paragraphs.push(Array.from({ length: Math.min(80, size - written) }, word).join(' ') + '.');
      }
      await store.saveDocument({ id: 'doc-' + size, bookId: 'book-bench', title: size + ' words', body: paragraphs.join('\\n\\n'),
        imageAttachmentIds: [], createdAt: at, updatedAt: at });
    }
  })().then(() => done('ok'), (error) => done(String(error && error.stack || error)));`;

/** Stores one document of each size in `sizes` (words), "doc-<words>", in the book "book-bench". */
export async function seedDocuments(driver: WebDriver, sizes: readonly number[]): Promise<void> {
  expect(await driver.executeAsyncScript<string>(SEED, sizes)).toBe('ok');
}
