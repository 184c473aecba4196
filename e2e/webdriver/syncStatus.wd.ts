// The sync status where the writer looks, in the real program over the emulated iCloud account: a first
// connection shows it syncing and then synced, a CloudKit that refuses the library's changes shows the
// failure in the sync services' words, and a later start reads in Korean.

import { join } from 'node:path';

import { By, type Tavrin, type World, expect, launch, seedArrival, test, waitFor } from './tavrin';
import { ICLOUD, agreeToMerge, cloudEnv, connectCloud, localLibrary, shown } from './cloud';

// Every text the status line shows, with its kind, in order (kept by the page across in-app navigation).
const RECORD_STATUSES = `
  window.__statuses = [];
  const note = () => {
    const line = document.querySelector('[data-testid="sync-status"]');
    const entry = line ? line.getAttribute('data-kind') + ' ' + line.textContent : '';
    if (entry !== '' && window.__statuses.at(-1) !== entry) window.__statuses.push(entry);
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  note();`;

async function statusLine(tavrin: Tavrin): Promise<string> {
  const [line] = await tavrin.driver.findElements(By.css('[data-testid="sync-status"]'));
  return line === undefined ? '' : `${await line.getAttribute('data-kind')} ${await line.getText()}`;
}

// The same profile started again, with `env` on top of the emulated account's.
async function again(world: World, profile: string, env: Record<string, string>): Promise<Tavrin> {
  const tavrin = await launch(world, { profile, env: { TAVRIN_TEST_USER_SCRIPT: join(world.dir, 'fresh-device.js'), ...cloudEnv(world), ...env } });
  await tavrin.started();
  return tavrin;
}

test('the sidebar shows the library syncing, then synced, then the failure when iCloud refuses, in English and Korean', async ({ world }) => {
  test.setTimeout(480_000);
  const a = await localLibrary(world);
  await a.driver.executeScript(RECORD_STATUSES);
  await connectCloud(world, a, ICLOUD, shown(a, '[data-testid="cloud-merge-confirmation"]'), 'the merge question');
  await agreeToMerge(world, a);
  await waitFor('the synced status', async () => /^idle Synced with Apple iCloud · .+/.test(await statusLine(a)), 60_000);
  const seen = await a.driver.executeScript<string[]>('return window.__statuses');
  const syncing = seen.indexOf('syncing Syncing with Apple iCloud…');
  expect(syncing).toBeGreaterThanOrEqual(0);
  expect(seen.slice(syncing).some((entry) => entry.startsWith('idle Synced with Apple iCloud · '))).toBe(true);
  await world.keepScreen(a);
  await a.quit();

  // iCloud now refuses every save as from a signed-out account: the next change cannot leave the device.
  const refused = await again(world, a.profile, { LANG: 'en_US.UTF-8', TAVRIN_CLOUDKIT_FAULTS: 'modifyRecords=9' });
  await seedArrival(refused.driver, 'The tide turned.', [{ id: 'doc-2', title: 'Ebb', body: 'The tide turned.' }]);
  await waitFor('the refusal in the status line', async () => (await statusLine(refused)) === 'action-required Your cloud session expired. Connect again.', 90_000);
  await world.keepScreen(refused);
  await refused.quit();

  // Accepted again, the waiting change goes up and the status says so in Korean.
  const korean = await again(world, a.profile, { LANG: 'ko_KR.UTF-8' });
  await waitFor('the synced status in Korean', async () => /^idle Apple iCloud 동기화됨 · .+/.test(await statusLine(korean)), 90_000);
  await world.keepScreen(korean);
  await korean.quit();
});
