// Library recovery in the real program: two profiles of one writer on one world (one backend stand-in, one
// emulated iCloud account both programs open through TAVRIN_CLOUDKIT_DIR/TAVRIN_CLOUDKIT_USER).
//
// A binds its library to the iCloud account. The personal page has no connect button yet (it arrives with the
// cloud sign-in work) and the page exposes no hook for the sync connection, so A binds the way the UI offers:
// a fresh profile chooses "Recover an existing library" with iCloud while the account is still empty, which
// creates a library and its recovery record in that account. A's book is then written through the screens'
// content store and reaches the account through the sync. B, fresh, chooses "recover", signs in through the
// stand-in's hook, and shows A's book. A third library binding the same account is refused (409) by the stand-in.

import { expect, seedArrival, storedBody, test, waitFor, waitForText } from './tavrin';
import { cloudQuery, launchFresh, libraryId, recoverWithICloud } from './cloud';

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

  // B: fresh, recovers A's library and shows A's book.
  const b = await launchFresh(world);
  await recoverWithICloud(world, b);
  await waitFor('B in its library', async () => !(await b.driver.getCurrentUrl()).includes('/onboarding'), 90_000);
  await waitForText(b.driver, 'Harbour');
  await world.keepScreen(b);
  // A's library itself, not a new one holding a copy, with the book's document.
  expect(await libraryId(b.driver)).toBe(libraryA);
  await waitFor('A\'s document on B', async () => (await storedBody(b.driver, 'doc-1')) === 'The ship came in.', 30_000);
  await b.quit();

  // A third library binding the same account is refused: the account belongs to A's library.
  const backend = await world.backend();
  const boot = await backend.call('POST', '/api/v1/identity/bootstrap', { deviceId: 'third-device' }, { 'idempotency-key': 'third-device-bootstrap' });
  expect(boot.status).toBe(200);
  const token = (boot.body as { data: { session: { accessToken: string } } }).data.session.accessToken;
  const bind = await backend.call('POST', '/api/v1/recovery/bind',
    { provider: 'icloud', providerAccountId: accountId, recoverySecret: 'x'.repeat(43) }, { authorization: `Device ${token}` });
  expect(bind.status).toBe(409);
  expect(bind.body).toMatchObject({ error: { code: 'CLOUD_ACCOUNT_BOUND' } });
});
