// Connecting an existing library to iCloud from the personal page in the real program, on one world (one
// backend stand-in, one emulated iCloud account): A starts a library on the device, writes a book, and
// connects it from the page, agreeing to the merge; the book reaches the account. With the account's
// recovery record gone (the writer emptied the cloud), a second library connecting the same account is
// refused by the stand-in, and the page says so.

import { APPLE_SUBJECT, clickWhenShown, cloudQuery, cloudWrite, launchFresh, libraryId } from './cloud';
import { By, type Tavrin, type World, expect, seedArrival, test, waitFor, waitForText } from './tavrin';

const byText = (text: string) => By.xpath(`//button[.//*[normalize-space(text())='${text}'] or normalize-space(text())='${text}']`);

// A fresh profile that starts a library of its own and holds the book "Harbour".
async function localLibrary(world: World): Promise<Tavrin> {
  const tavrin = await launchFresh(world);
  await clickWhenShown(tavrin.driver, byText('Start a new library'));
  await waitForText(tavrin.driver, 'Your library is ready');
  await clickWhenShown(tavrin.driver, byText('Go to my library'));
  await waitFor('the library', async () => !(await tavrin.driver.getCurrentUrl()).includes('/onboarding'), 60_000);
  await seedArrival(tavrin.driver, 'The ship came in.');
  await waitForText(tavrin.driver, 'Harbour');
  return tavrin;
}

// The personal page's sync row, then iCloud; a browser sign-in on the way is finished through the stand-in's
// hook, until `done` holds.
async function connectICloud(world: World, tavrin: Tavrin, done: () => Promise<boolean>, what: string): Promise<void> {
  const { driver, backend } = tavrin;
  await clickWhenShown(driver, By.xpath("//*[@data-testid='app-sidebar']//*[normalize-space(text())='My']"));
  await waitForText(driver, 'Support ID');
  await clickWhenShown(driver, byText('Cloud sync'));
  await waitForText(driver, 'Sync your library through your own iCloud account.');
  await world.keepScreen(tavrin);
  await clickWhenShown(driver, By.css('[data-testid="cloud-provider-icloud"]'));
  let signIns = 0;
  await waitFor(what, async () => {
    if (await done()) return true;
    if (tavrin.openedUrls().length > signIns) {
      const answer = await backend.call('POST', '/test/v1/oauth/apple/complete', { subject: APPLE_SUBJECT });
      if (answer.status === 200) signIns += 1;
    }
    return false;
  }, 90_000);
}

const shown = (tavrin: Tavrin, css: string) => async () => (await tavrin.driver.findElements(By.css(css))).length > 0;
const message = async (tavrin: Tavrin) => {
  const found = await tavrin.driver.findElements(By.css('[data-testid="my-message"]'));
  return found.length > 0 ? found[0].getText() : '';
};

test('an existing library connects to iCloud from the personal page after the merge question, and another library is refused the account', async ({ world }) => {
  test.setTimeout(420_000);

  const a = await localLibrary(world);
  const libraryA = await libraryId(a.driver);
  await connectICloud(world, a, shown(a, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  await waitForText(a.driver, 'This cloud holds no writing yet.');
  await world.keepScreen(a);
  // The dialog fades in; its button is pressed once it takes presses.
  await waitFor('the merge button', async () => {
    const [merge] = await a.driver.findElements(byText('Merge and connect'));
    return merge !== undefined && merge.click().then(() => true, () => false);
  }, 30_000);
  await waitFor('"Synced." on the page', async () => (await message(a)) === 'Synced.', 120_000);
  await waitForText(a.driver, 'Connected with');
  await world.keepScreen(a);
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
