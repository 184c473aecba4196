// The typed reading screens in the real program: a timeline and a diary read on their own screens, and a
// scheduler reads on its screen with today's tasks still editable, a tick there stored before back leaves.

import {
  By, type WebDriver, byTestId, currentPath, elementText, expect, launchOnboarded, moveWithin, seedArrival, settledText, storedBody, test, waitFor,
} from './tavrin';

const TIMELINE = ['<!--tavrin:timeline-->', '', '## The ferry leaves', '<!-- tavrin:event e1 -->', '- year: 1820', ''].join('\n');
// Written today, so that it stands in the week the diary opens on.
const DIARY = `<!--tavrin:diary-->\n${JSON.stringify({ version: 1, entries: [{ date: new Date().toISOString().slice(0, 10), text: 'Rain on the harbour' }] })}`;
const SCHEDULER = [
  '<!-- tavrin:scheduler:v1 -->', '', '## 2026-03-05',
  '- [ ] Call the printer <!-- tavrin:task {"id":"t1"} -->',
  '- [ ] Send the proofs <!-- tavrin:task {"id":"t2"} -->',
].join('\n');

/** The header title and the document heading of the reading screen now shown. */
async function headings(driver: WebDriver, screen: string): Promise<string[]> {
  const view = await byTestId(driver, screen);
  return Promise.all((await view.findElements(By.css('[role="heading"]'))).map((heading) => elementText(driver, heading)));
}

const checkbox = (driver: WebDriver, name: string) => driver.findElement(By.css(`[data-testid="scheduler-reading"] input[type="checkbox"][aria-label="${name}"]`));

// Each typed document: its header, its title in the head, and its view with the text it holds.
const CARD_SCREENS = [
  { id: 'doc-t', header: 'Timeline', title: 'Crossings', body: TIMELINE, view: 'timeline-read-view', text: 'The ferry leaves' },
  { id: 'doc-d', header: 'Diary', title: 'Harbour days', body: DIARY, view: 'diary-view', text: 'Rain on the harbour' },
];

test('a timeline and a diary read on their own screens, with their header and head', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, 'The ship came in.', CARD_SCREENS.map(({ id, title, body }) => ({ id, title, body })));
  for (const screen of CARD_SCREENS) {
    await moveWithin(driver, `/note/${screen.id}`);
    await waitFor(`the ${screen.header} screen`, async () => (await headings(driver, 'reading-view')).includes(screen.title), 20_000);
    expect((await headings(driver, 'reading-view'))[0]).toBe(screen.header);
    expect(await elementText(driver, await byTestId(driver, 'reading-head'))).toContain('Harbour');
    expect(await elementText(driver, await byTestId(driver, screen.view))).toContain(screen.text);
    await settledText(driver);
    await world.keepScreen(tavrin);
  }
  await tavrin.quit();
});

test('a task ticked on the scheduler\'s reading screen is saved, back returns, and it reads ticked again', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, 'The ship came in.', [{ id: 'doc-s', title: 'Press week', body: SCHEDULER }]);
  await moveWithin(driver, '/book/book-1');
  await byTestId(driver, 'document-card');
  await moveWithin(driver, '/note/doc-s');
  await waitFor('the scheduler screen', async () => (await headings(driver, 'scheduler-reading')).includes('Press week'), 20_000);
  expect((await headings(driver, 'scheduler-reading'))[0]).toBe('Scheduler');

  await (await checkbox(driver, 'Call the printer')).click();
  await waitFor('the tick stored', async () => (await storedBody(driver, 'doc-s')).includes('- [x] Call the printer'), 20_000);
  await waitFor('the screen saying so', async () => (await elementText(driver, await byTestId(driver, 'save-state'))) === 'Saved');
  expect(await storedBody(driver, 'doc-s')).toContain('- [ ] Send the proofs');
  await settledText(driver);
  await world.keepScreen(tavrin);

  await (await driver.findElement(By.css('[data-testid="scheduler-reading"] button[aria-label="Back"]'))).click();
  await waitFor('back on the book', async () => (await currentPath(driver)) === '/book/book-1', 20_000);

  await moveWithin(driver, '/note/doc-s');
  await waitFor('the scheduler again', async () => (await driver.findElements(By.css('[data-testid="scheduler-reading"] input[type="checkbox"]'))).length === 2, 20_000);
  expect(await (await checkbox(driver, 'Call the printer')).isSelected()).toBe(true);
  expect(await (await checkbox(driver, 'Send the proofs')).isSelected()).toBe(false);
  await settledText(driver);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
