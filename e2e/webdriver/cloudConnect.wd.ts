// Connecting an existing library to iCloud from the personal page in the real program, on one world (one
// backend stand-in, one emulated iCloud account): A starts a library on the device, writes a book, and
// connects it from the page, agreeing to the merge; the book reaches the account. With the account's
// recovery record gone (the writer emptied the cloud), a second library connecting the same account is
// refused by the stand-in, and the page says so. A, started again, finds its account emptied and attaches
// the empty storage once it agrees.

import {
  ICLOUD, agreeToMerge, byText, clickWhenShown, cloudQuery, cloudWrite, connectCloud, finishSignIns, launchFresh, libraryId, localLibrary,
  openCloudSync, pageMessage as message, shown,
} from './cloud';
import { type Tavrin, type World, expect, test, waitFor, waitForText } from './tavrin';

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
