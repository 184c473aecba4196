// Two profiles of one writer syncing through Google Drive in the real program, on one world: one backend
// stand-in (the Google sign-in and token hooks) and one Drive API stand-in the test build's Drive address
// is routed to. A starts a library, writes a book and connects Drive from the personal page; B, fresh,
// starts an empty library, connects the same Drive, takes on A's library and shows A's book and document. Both then edit that document before
// hearing of the other's edit; after syncing, both profiles hold both texts, one as a conflict copy.
// Then a writer who keeps a library in Drive recovers it on another computer through onboarding, and once
// every Drive token has expired both computers renew theirs through the backend and sync on.

import { type CloudOption, agreeToMerge, byText, clickWhenShown, finishSignIns, launchFresh, libraryId, localLibrary, newLibrary, openCloudSync, shown } from './cloud';
import { GOOGLE_SUBJECT, startDrive } from './drive';
import { By, type Tavrin, type WebDriver, type World, expect, moveWithin, storedBody, test, waitFor, waitForText } from './tavrin';

const DRIVE: CloudOption = {
  kind: 'google-drive', description: 'Sync your library through your own Google Drive.', completeHook: '/test/v1/oauth/google/complete', subject: GOOGLE_SUBJECT,
};

// The bodies of the book's documents, conflict copies included, read through the screens' content store.
function bodies(driver: WebDriver): Promise<string[]> {
  return driver.executeAsyncScript<string[]>(`const done = arguments[arguments.length - 1];
    (async () => {
      const store = await window.__TAVRIN_TEST_HOOKS__.content();
      const summaries = await store.listDocumentSummaries('book-1');
      const documents = await Promise.all(summaries.map((summary) => store.getDocument(summary.id)));
      return documents.filter(Boolean).map((document) => document.body);
    })().then(done, (error) => done([String(error)]));`);
}

// A later edit of "Arrival", stored as the editor stores it.
async function rewrite(driver: WebDriver, body: string, at: string): Promise<void> {
  const result = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const store = await window.__TAVRIN_TEST_HOOKS__.content();
      const document = await store.getDocument('doc-1');
      await store.saveDocument({ ...document, body: arguments[0], updatedAt: arguments[1] });
    })().then(() => done('ok'), (error) => done(String(error)));`, body, at);
  expect(result).toBe('ok');
}

// Presses "Sync now" on the personal page until `done` holds (a pass may end before the other side's
// change arrived).
async function syncUntil(tavrin: Tavrin, what: string, done: () => Promise<boolean>): Promise<void> {
  await waitFor(what, async () => {
    if (await done()) return true;
    const [button] = await tavrin.driver.findElements(byText('Sync now'));
    if (button !== undefined && (await button.isEnabled())) await button.click().catch(() => undefined);
    return false;
  }, 120_000);
}

// The personal page's sync row, then Google Drive: the sign-in finished through the stand-in's hook, the
// merge question answered yes (it says `question` when given), until the page says "Synced.".
async function connectDrive(world: World, tavrin: Tavrin, question?: string): Promise<void> {
  await openCloudSync(tavrin, DRIVE);
  await world.keepScreen(tavrin);
  await clickWhenShown(tavrin.driver, By.css('[data-testid="cloud-provider-google-drive"]'));
  await finishSignIns(tavrin, DRIVE, shown(tavrin, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  if (question !== undefined) await waitForText(tavrin.driver, question);
  await world.keepScreen(tavrin);
  await agreeToMerge(world, tavrin);
  await waitForText(tavrin.driver, 'Connected with Google Drive');
}

// The book screen of "Harbour" (showing `text` when given), kept as a screenshot.
async function showBook(world: World, tavrin: Tavrin, text?: string): Promise<void> {
  await moveWithin(tavrin.driver, '/book/book-1');
  await waitForText(tavrin.driver, 'Harbour');
  await waitForText(tavrin.driver, 'Arrival');
  if (text !== undefined) await waitForText(tavrin.driver, text);
  await world.keepScreen(tavrin);
}

const A_TEXT = 'The ship came in, as A rewrote it.';
const B_TEXT = 'The ship came in, as B rewrote it.';

test('two profiles syncing through Google Drive converge: A\'s book reaches B, and concurrent edits keep both texts', async ({ world }) => {
  test.setTimeout(600_000);
  const drive = await startDrive(world);

  // A: its own library with "Harbour", connected to Drive from the personal page.
  const a = await localLibrary(world);
  const libraryA = await libraryId(a.driver);
  await connectDrive(world, a, 'This cloud holds no writing yet.');
  await waitFor('A\'s book and document in Drive', () =>
    drive.contents().some((text) => text.includes('Harbour')) && drive.contents().some((text) => text.includes('The ship came in.')), 60_000);

  // B: a fresh profile on a computer of its own (its own keyring) starts an empty library and connects the
  // same Drive; it takes on A's library and shows A's book and document.
  const b = await newLibrary(world, await world.otherDesktop('b'));
  await connectDrive(world, b);
  await waitFor('A\'s library on B', async () => (await libraryId(b.driver)) === libraryA, 60_000);
  await waitFor('A\'s document on B', async () => (await storedBody(b.driver, 'doc-1')) === 'The ship came in.', 60_000);
  await showBook(world, b);

  // Both rewrite "Arrival" before hearing of the other's edit.
  await rewrite(a.driver, A_TEXT, '2026-03-02T09:00:00.000Z');
  await rewrite(b.driver, B_TEXT, '2026-03-03T09:00:00.000Z');
  await syncUntil(a, 'A\'s edit in Drive', async () => drive.contents().some((text) => text.includes(A_TEXT)));
  await openCloudSync(b, DRIVE);
  const both = (tavrin: Tavrin) => async () => {
    const held = await bodies(tavrin.driver);
    return held.includes(A_TEXT) && held.includes(B_TEXT);
  };
  await syncUntil(b, 'both texts on B', both(b));
  await syncUntil(a, 'both texts on A', both(a));
  await showBook(world, a);
  await showBook(world, b);
  expect((await bodies(a.driver)).sort()).toEqual((await bodies(b.driver)).sort());
  await b.quit();
  await a.quit();
});

// Onboarding's "Recover an existing library", then Google Drive, with Google's page finished through the
// stand-in's hook, until the program leaves onboarding.
async function recoverWithDrive(world: World, tavrin: Tavrin): Promise<void> {
  const { driver } = tavrin;
  await clickWhenShown(driver, byText('Recover an existing library'));
  await clickWhenShown(driver, By.css('[data-testid="recovery-provider-google-drive"]'));
  await waitForText(driver, 'Finish signing in in your browser');
  await world.keepScreen(tavrin);
  const recovered = async () => {
    const failure = await driver.findElements(By.css('[data-testid="recovery-error"]'));
    if (failure.length > 0) throw new Error(`the recovery failed: ${await failure[0].getText()}`);
    return !(await driver.getCurrentUrl()).includes('/onboarding');
  };
  await finishSignIns(tavrin, DRIVE, recovered, 'the recovered library');
}

test('a library kept in Google Drive is recovered through onboarding on another computer; expired Drive tokens are renewed through the backend', async ({ world }) => {
  test.setTimeout(600_000);
  const drive = await startDrive(world);
  const backend = await world.backend();

  // A keeps its library, with "Harbour", in Drive.
  const a = await localLibrary(world);
  const libraryA = await libraryId(a.driver);
  await connectDrive(world, a, 'This cloud holds no writing yet.');
  await waitFor('A\'s book and document in Drive', () =>
    drive.contents().some((text) => text.includes('Harbour')) && drive.contents().some((text) => text.includes('The ship came in.')), 60_000);

  // B: a fresh profile on a computer of its own (its own keyring) recovers that library from Drive.
  const b = await launchFresh(world, undefined, await world.otherDesktop('b'));
  await recoverWithDrive(world, b);
  expect(await libraryId(b.driver)).toBe(libraryA);
  await waitFor('A\'s document on B', async () => (await storedBody(b.driver, 'doc-1')) === 'The ship came in.', 60_000);
  await showBook(world, b);

  // An hour later every Drive token has expired: A's edit still reaches Drive and B, each side renewing
  // its token through the backend.
  const renewals = async () => (await backend.calls())['/api/v1/oauth/google/token'] ?? 0;
  const before = await renewals();
  expect(await drive.expireTokens()).toBeGreaterThanOrEqual(2);
  await rewrite(a.driver, A_TEXT, '2026-03-02T09:00:00.000Z');
  await syncUntil(a, 'A\'s edit in Drive', async () => drive.contents().some((text) => text.includes(A_TEXT)));
  await openCloudSync(b, DRIVE);
  await syncUntil(b, 'A\'s edit on B', async () => (await storedBody(b.driver, 'doc-1')) === A_TEXT);
  expect(await renewals()).toBeGreaterThanOrEqual(before + 2);
  await showBook(world, b, A_TEXT);
  await b.quit();
  await a.quit();
});
