// Connecting an existing library to iCloud from the personal page in the real program, on one world (one
// backend stand-in, one emulated iCloud account): A starts a library on the device, writes a book, and
// connects it from the page, agreeing to the merge; the book reaches the account. With the account's
// recovery record gone (the writer emptied the cloud), a second library connecting the same account is
// refused by the stand-in, and the page says so. A, started again, finds its account emptied and attaches
// the empty storage once it agrees.

import {
  ICLOUD, agreeToMerge, byText, clickWhenShown, cloudQuery, cloudWrite, connectCloud, finishSignIns, launchFresh, libraryId, localLibrary,
  newLibrary, openCloudSync, pageMessage as message, shown,
} from './cloud';
import { By, type Tavrin, type World, expect, moveWithin, test, waitFor, waitForText } from './tavrin';

const connectICloud = (world: World, tavrin: Tavrin, done: () => Promise<boolean>, what: string) =>
  connectCloud(world, tavrin, ICLOUD, done, what);

test('an existing library connects to iCloud from the personal page after the merge question, and another library is refused the account', async ({ world }) => {
  test.setTimeout(420_000);

  const a = await localLibrary(world);
  const libraryA = await libraryId(a.driver);
  await connectICloud(world, a, shown(a, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  await waitForText(a.driver, 'This cloud holds no writing yet.');
  await world.keepScreen(a);
  await agreeToMerge(world, a);
  // The same library, now in the account with its book.
  expect(await libraryId(a.driver)).toBe(libraryA);
  await waitFor('A\'s book in the account',
    () => Number(cloudQuery(world, "SELECT count(*) FROM fields WHERE CAST(value AS TEXT) LIKE '%Harbour%'")) > 0, 90_000);
  expect(Number(cloudQuery(world, "SELECT count(*) FROM records WHERE name = 'library-recovery-v1'"))).toBe(1);
  await a.quit();

  // The writer empties the account's recovery record; a second library would bind the account afresh.
  cloudWrite(world, "DELETE FROM fields WHERE record = 'library-recovery-v1'; DELETE FROM records WHERE name = 'library-recovery-v1';");
  // B is another computer: its own keyring, so A's device credentials stay A's.
  const b = await localLibrary(world, await world.otherDesktop('b'));
  const libraryB = await libraryId(b.driver);
  await connectICloud(world, b, async () => (await message(b)) !== '', 'the refusal on the page');
  expect(await message(b)).toBe('The request conflicts with the current state.');
  await world.keepScreen(b);
  expect(await libraryId(b.driver)).toBe(libraryB);
  await b.quit();

  // A starts again and finds its account emptied: the page offers to connect again, asks before
  // attaching the empty storage, and once agreed puts the library's record back and syncs.
  const again = await launchFresh(world, a.profile);
  await openCloudSync(again, ICLOUD);
  // Its first pass stopped at the emptied account, so the page offers to connect rather than sync.
  await clickWhenShown(again.driver, byText('Connect'));
  await finishSignIns(again, ICLOUD, shown(again, '[data-testid="empty-cloud-choice"]'), 'the empty-cloud choice');
  await waitForText(again.driver, 'Apple iCloud no longer holds this library. Attach the empty storage and copy the library on this device to it?');
  await again.driver.executeScript(`document.querySelector('[data-testid="empty-cloud-choice"]').scrollIntoView({ block: 'center' })`);
  await world.keepScreen(again);
  expect(Number(cloudQuery(world, "SELECT count(*) FROM records WHERE name = 'library-recovery-v1'"))).toBe(0);
  await clickWhenShown(again.driver, byText('Attach empty storage'));
  await finishSignIns(again, ICLOUD, async () => (await message(again)) === 'Synced.', '"Synced." on the page');
  await waitForText(again.driver, 'Connected with Apple iCloud');
  await world.keepScreen(again);
  expect(await libraryId(again.driver)).toBe(libraryA);
  await waitFor('the record back in the account',
    () => Number(cloudQuery(world, "SELECT count(*) FROM records WHERE name = 'library-recovery-v1'")) === 1, 30_000);
  await again.quit();
});

// The titles of the library's books, read through the screens' content store.
function bookTitles(tavrin: Tavrin): Promise<string[]> {
  return tavrin.driver.executeAsyncScript<string[]>(`const done = arguments[arguments.length - 1];
    (async () => {
      const store = await window.__TAVRIN_TEST_HOOKS__.content();
      return (await store.listBooks()).map((book) => book.title).sort();
    })().then(done, (error) => done([String(error)]));`);
}

// A book of its own, stored as the book form stores it.
async function saveBook(tavrin: Tavrin, id: string, title: string): Promise<void> {
  const saved = await tavrin.driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: arguments[0], title: arguments[1], description: '', createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`, id, title);
  expect(saved).toBe('ok');
}

test('the backup taken before a merge restores the library as it was, from the personal page', async ({ world }) => {
  test.setTimeout(420_000);

  // Another computer keeps the writer's library, with "Lighthouse", in the account.
  const other = await newLibrary(world, await world.otherDesktop('other'));
  await saveBook(other, 'lighthouse', 'Lighthouse');
  await connectICloud(world, other, shown(other, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  await agreeToMerge(world, other);
  await waitFor('"Lighthouse" in the account',
    () => Number(cloudQuery(world, "SELECT count(*) FROM fields WHERE CAST(value AS TEXT) LIKE '%Lighthouse%'")) > 0, 90_000);
  await other.quit();

  // A's own library with "Harbour" takes on the account's library; both books are kept.
  const a = await localLibrary(world);
  await connectICloud(world, a, shown(a, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  await waitForText(a.driver, 'This cloud already holds a library.', 30_000);
  await agreeToMerge(world, a);
  await waitFor('both books on A', async () => JSON.stringify(await bookTitles(a)) === JSON.stringify(['Harbour', 'Lighthouse']), 30_000);

  // Local backups: the one taken before the merge brings back A's library as it was.
  await clickWhenShown(a.driver, byText('Local backups'));
  const backups = await a.driver.wait(async () => (await a.driver.findElements(By.css('[data-testid="my-backups"] button')))[0], 30_000);
  await world.keepScreen(a);
  await backups.click();
  await clickWhenShown(a.driver, byText('Restore this backup'));
  await waitFor('the library as it was before the merge', async () => JSON.stringify(await bookTitles(a)) === JSON.stringify(['Harbour']), 60_000);
  await world.keepScreen(a);
  await a.driver.executeScript(`dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))`);
  await moveWithin(a.driver, '/library');
  await waitForText(a.driver, 'Harbour');
  expect(await a.driver.findElements(By.xpath("//*[normalize-space(text())='Lighthouse']"))).toHaveLength(0);
  await world.keepScreen(a);
  await a.quit();
});
