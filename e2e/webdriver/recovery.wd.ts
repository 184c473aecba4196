// Library recovery in the real program: two profiles of one writer on one world (one backend stand-in, one
// emulated iCloud account both programs open through TAVRIN_CLOUDKIT_DIR/TAVRIN_CLOUDKIT_USER).
//
// A binds its library to the iCloud account through onboarding: a fresh profile chooses "Recover an existing
// library" with iCloud while the account is still empty, which creates a library and its recovery record in
// that account (connecting from the personal page is cloudConnect.wd.ts). A's book is then written through the screens'
// content store and reaches the account through the sync. B, fresh, chooses "recover", signs in through the
// stand-in's hook, is told the library is scheduled for deletion, cancels the deletion and shows A's book. A
// third library binding the same account is refused (409) by the stand-in.

import { expect, seedArrival, storedBody, test, waitFor, waitForText } from './tavrin';
import { ICLOUD, byText, clickWhenShown, cloudQuery, finishSignIns, launchFresh, libraryId, recoverWithICloud } from './cloud';

test('a library bound to iCloud on one profile is recovered on a fresh one, and a third library is refused the account', async ({ world }) => {
  test.setTimeout(420_000);

  // A: a fresh profile on the empty account creates its library there, then writes a book.
  const a = await launchFresh(world);
  await recoverWithICloud(world, a);
  await waitFor('A in its library', async () => !(await a.driver.getCurrentUrl()).includes('/onboarding'), 60_000);
  await waitFor('the recovery record in the account', () => Number(cloudQuery(world, 'SELECT count(*) FROM records')) > 0, 30_000);
  await seedArrival(a.driver, 'The ship came in.');
  await waitForText(a.driver, 'Harbour');
  await world.keepScreen(a);
  await waitFor('A\'s book in the account',
    () => Number(cloudQuery(world, "SELECT count(*) FROM fields WHERE CAST(value AS TEXT) LIKE '%Harbour%'")) > 0, 90_000);
  const libraryA = await libraryId(a.driver);
  expect(libraryA).not.toBe('');
  const accountId = cloudQuery(world, "SELECT value FROM meta WHERE key = 'user_record_name'");
  expect(accountId).toMatch(/^_[0-9a-f]{32}$/);
  await a.quit();

  // Meanwhile the library was scheduled for deletion (its account deleted from another device).
  const backend = await world.backend();
  expect((await backend.call('POST', '/test/v1/identities/deletion', { userId: libraryA, days: 30 })).status).toBe(200);

  // B: fresh, on a computer of its own (a keyring shared with A would hand it A's device session), is
  // told of the deletion, cancels it, recovers A's library and shows A's book.
  const b = await launchFresh(world, undefined, await world.otherDesktop('b'));
  await recoverWithICloud(world, b);
  await waitForText(b.driver, 'This library is scheduled for deletion', 60_000);
  await waitForText(b.driver, '(30 days left)');
  await world.keepScreen(b);
  await clickWhenShown(b.driver, byText('Cancel deletion and recover'));
  await finishSignIns(b, ICLOUD, async () => !(await b.driver.getCurrentUrl()).includes('/onboarding'), 'B in its library');
  await waitForText(b.driver, 'Harbour');
  await world.keepScreen(b);
  // A's library itself, not a new one holding a copy, with the book's document.
  expect(await libraryId(b.driver)).toBe(libraryA);
  await waitFor('A\'s document on B', async () => (await storedBody(b.driver, 'doc-1')) === 'The ship came in.', 30_000);
  await b.quit();

  // A third library binding the same account is refused: the account belongs to A's library.
  const boot = await backend.call('POST', '/api/v1/identity/bootstrap', { deviceId: 'third-device' }, { 'idempotency-key': 'third-device-bootstrap' });
  expect(boot.status).toBe(200);
  const token = (boot.body as { data: { session: { accessToken: string } } }).data.session.accessToken;
  const bind = await backend.call('POST', '/api/v1/recovery/bind',
    { provider: 'icloud', providerAccountId: accountId, recoverySecret: 'x'.repeat(43) }, { authorization: `Device ${token}` });
  expect(bind.status).toBe(409);
  expect(bind.body).toMatchObject({ error: { code: 'CLOUD_ACCOUNT_BOUND' } });
});
