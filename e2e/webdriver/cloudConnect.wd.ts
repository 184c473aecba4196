// Connecting an existing library to iCloud from the personal page in the real program, on one world (one
// backend stand-in, one emulated iCloud account): A starts a library on the device, writes a book, and
// connects it from the page, agreeing to the merge; the book reaches the account. With the account's
// recovery record gone (the writer emptied the cloud), a second library connecting the same account is
// refused by the stand-in, and the page says so.

import { ICLOUD, agreeToMerge, cloudQuery, cloudWrite, connectCloud, libraryId, localLibrary, pageMessage as message, shown } from './cloud';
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
  const b = await localLibrary(world);
  const libraryB = await libraryId(b.driver);
  await connectICloud(world, b, async () => (await message(b)) !== '', 'the refusal on the page');
  expect(await message(b)).toBe('The request conflicts with the current state.');
  await world.keepScreen(b);
  expect(await libraryId(b.driver)).toBe(libraryB);
  await b.quit();
});
