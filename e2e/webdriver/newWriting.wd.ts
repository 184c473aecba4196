// A new timeline in the real program: chosen in the new-writing screen's picker, titled, stored on its first
// change with the address naming it, and counted with its span on the book screen.

import { By, byTestId, elementText, expect, launchOnboarded, moveWithin, seedArrival, test, typeInto, waitFor } from './tavrin';

test('a timeline created from the new-writing screen opens its book showing three events from 1931 to 1933', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, 'The ship came in.');
  await moveWithin(driver, '/write?bookId=book-1');
  await (await byTestId(driver, 'writing-type-timeline')).click();
  await waitFor('three starter events', async () => (await driver.findElements(By.css('[data-testid="timeline-event"]'))).length === 3);

  const title = await byTestId(driver, 'session-title');
  await title.click();
  await typeInto(driver, title, 'Salt years');
  await waitFor('the address naming the stored timeline', async () =>
    /savedDocumentId=[0-9a-f-]{36}/.test(await driver.executeScript<string>('return location.search')), 20_000);
  await waitFor('the timeline saved', async () => (await elementText(driver, await byTestId(driver, 'save-state'))) === 'Saved', 20_000);
  await world.keepScreen(tavrin);

  await (await driver.findElement(By.css('button[aria-label="Back"]'))).click();
  await waitFor('the book screen', async () => (await driver.executeScript<string>('return location.pathname')) === '/book/book-1', 20_000);
  await waitFor('the timeline card with its span', async () => {
    for (const card of await driver.findElements(By.css('[data-testid="document-card"]'))) {
      const text = await elementText(driver, card);
      if (text.includes('Salt years')) return text.includes('3 events · 1931 – 1933');
    }
    return false;
  }, 20_000);
  await world.keepScreen(tavrin);
  expect(await driver.executeScript<string>('return location.pathname')).toBe('/book/book-1');
  await tavrin.quit();
});
