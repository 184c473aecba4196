// Two programs of one writer, on two desktops and one emulated iCloud account, both running: a document
// moved between books on A, then its old book renamed and a new document written on B, reach the other
// device within two of its sync passes (the library polls every 30 s). Once, B's rename after A's move was
// refused by iCloud on every pass and neither change ever left B.

import { By, type Tavrin, type World, byTestId, expect, moveWithin, test, waitFor, waitForText } from './tavrin';
import { ICLOUD, finishSignIns, launchFresh, recoverWithICloud } from './cloud';

// Two polls of 30 s and the passes themselves, on a busy machine.
const TWO_PASSES_MS = 120_000;

// Runs `body` against the program's own content store (the one its screens use) and answers what it returns.
async function withStore<T>(tavrin: Tavrin, body: string, ...args: unknown[]): Promise<T> {
  const answer = await tavrin.driver.executeAsyncScript<{ ok: boolean; value: T; error: string }>(`const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      return (async (store, ...args) => { ${body} })(store, ...args);
    })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`, ...args);
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

const bookOf = (tavrin: Tavrin, id: string) => withStore<string>(tavrin, 'return (await store.getDocument(args[0]))?.bookId ?? "";', id);
const bookTitle = (tavrin: Tavrin, id: string) => withStore<string>(tavrin, 'return (await store.getBook(args[0]))?.title ?? "";', id);

// The book's screen, once it lists its writing: its title and the titles of its cards (after their chapter labels).
async function bookListing(tavrin: Tavrin, id: string): Promise<[string, string[]]> {
  const { driver } = tavrin;
  await moveWithin(driver, `/book/${id}`);
  await waitFor('the book\'s screen', async () => (await driver.executeScript<string>('return location.pathname;')) === `/book/${id}`);
  const list = await byTestId(driver, 'document-list');
  const cards = await waitFor('the book\'s writing', async () => {
    const found = await list.findElements(By.css('[data-testid="document-card-title"]'));
    return found.length > 0 ? found : undefined;
  }, 20_000, 200);
  return [await bookTitle(tavrin, id), await Promise.all(cards.map((card) => card.getText()))];
}

// The device's library, past onboarding, on its own desktop unless it is the first.
async function device(world: World, name: string): Promise<Tavrin> {
  const tavrin = await launchFresh(world, undefined, name === 'a' ? undefined : await world.otherDesktop(name));
  await recoverWithICloud(world, tavrin);
  await finishSignIns(tavrin, ICLOUD, async () => !(await tavrin.driver.getCurrentUrl()).includes('/onboarding'), `${name.toUpperCase()} in its library`);
  return tavrin;
}

test('a move on one device and a rename and new writing on the other reach both within two sync passes', async ({ world }) => {
  test.setTimeout(600_000);
  const at = '2026-03-01T09:00:00.000Z';

  // A: the library, with "Arrival" in "Harbour" and an empty "Lighthouse".
  const a = await device(world, 'a');
  await withStore(a, `
    for (const [id, title] of [['book-1', 'Harbour'], ['book-2', 'Lighthouse']]) {
      await store.saveBook({ id, title, description: '', createdAt: args[0], updatedAt: args[0] });
    }
    await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: 'The ship came in.', imageAttachmentIds: [], createdAt: args[0], updatedAt: args[0] });`, at);
  await waitForText(a.driver, 'Lighthouse');

  // B: the same library recovered on a second computer, both books and the document there.
  const b = await device(world, 'b');
  await waitFor('A\'s document on B', async () => (await bookOf(b, 'doc-1')) === 'book-1', TWO_PASSES_MS);
  await waitForText(b.driver, 'Lighthouse');

  // A moves the document to the other book; B sees it there.
  await withStore(a, 'await store.moveDocument("doc-1", "book-2");');
  await waitFor('the move on B', async () => (await bookOf(b, 'doc-1')) === 'book-2', TWO_PASSES_MS);

  // B renames the book the document left and writes a new document in it; A gets both.
  await withStore(b, `
    const book = await store.getBook('book-1');
    await store.saveBook({ ...book, title: 'Harbour Lights', updatedAt: new Date().toISOString() });
    const now = new Date().toISOString();
    await store.saveDocument({ id: 'doc-3', bookId: 'book-1', title: 'Evening', body: 'Lamps along the quay.', imageAttachmentIds: [], createdAt: now, updatedAt: now });`);
  await waitFor('the rename on A', async () => (await bookTitle(a, 'book-1')) === 'Harbour Lights', TWO_PASSES_MS);
  await waitFor('the new document on A', async () => (await bookOf(a, 'doc-3')) === 'book-1', TWO_PASSES_MS);

  // Both show it: the renamed book with the new document, and the moved one in its new book.
  for (const tavrin of [a, b]) {
    expect(await bookListing(tavrin, 'book-1')).toEqual(['Harbour Lights', [expect.stringMatching(/Evening$/)]]);
    await world.keepScreen(tavrin);
    expect(await bookListing(tavrin, 'book-2')).toEqual(['Lighthouse', [expect.stringMatching(/Arrival$/)]]);
  }
  await a.quit();
  await b.quit();
});
