// Search and trash in the real program: a sentence typed into a document is found from the home screen's
// search, and a piece of writing moved to the trash from its book comes back from the trash.

import {
  By, Key, type WebDriver, type WebElement, byTestId, clickWhenFree, elementText, expect, launchOnboarded, moveWithin, pressKeys, seedArrival,
  storedBody, test, typeInto, waitFor,
} from './tavrin';

async function button(scope: WebDriver | WebElement, label: string): Promise<WebElement> {
  return waitFor(`the button "${label}"`, async () => {
    for (const candidate of await scope.findElements(By.css('button'))) {
      const name = (await candidate.getAttribute('aria-label')) || (await candidate.getText());
      if (name.trim() === label && await candidate.isDisplayed()) return candidate;
    }
    return undefined;
  }, 20_000, 200);
}

test('a typed document is found by search, and a trashed one is restored from the trash', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;

  await seedArrival(driver, 'The ship came in.', [{ id: 'doc-2', title: 'Departure', body: 'Gulls over the pier.' }]);

  // Typed into the editor, saved by the editor itself.
  await moveWithin(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));
  await editor.click();
  await pressKeys(driver, Key.CONTROL, Key.END);
  await typeInto(driver, editor, ' A lighthouse beacon swept the bay.');
  await waitFor('the typed sentence to be saved', async () => (await storedBody(driver, 'doc-1')).includes('beacon swept'), 30_000);

  // Found from the home screen's search, with the words around the match.
  await moveWithin(driver, '/library');
  await clickWhenFree(() => button(driver, 'Search the library'));
  const overlay = await byTestId(driver, 'search-overlay');
  const field = await overlay.findElement(By.css('input'));
  await typeInto(driver, field, 'beacon');
  const result = await waitFor('the typed document among the results', async () => {
    for (const row of await overlay.findElements(By.css('[data-testid="search-result"]'))) {
      if ((await elementText(driver, row)).includes('Arrival')) return row;
    }
    return undefined;
  }, 20_000, 200);
  expect(await elementText(driver, result)).toContain('A lighthouse beacon swept the bay.');
  expect(await elementText(driver, await result.findElement(By.css('mark')))).toBe('beacon');
  await world.keepScreen(tavrin);
  await result.click();
  await waitFor('the reading route of the document', async () => (await driver.executeScript<string>('return location.pathname;')) === '/note/doc-1');

  // Moved to the trash from its book, then restored from the trash.
  await moveWithin(driver, '/book/book-1');
  const card = await waitFor('the card of "Departure"', async () => {
    for (const candidate of await driver.findElements(By.css('[data-testid="document-card"]'))) {
      if ((await elementText(driver, candidate)).includes('Departure')) return candidate;
    }
    return undefined;
  }, 20_000, 200);
  await clickWhenFree(() => button(card, 'Writing actions'));
  await clickWhenFree(() => button(card, 'Delete'));
  // A click that landed while the actions were still sliding in did nothing: the still-shown Delete is pressed again.
  let pressedAt = Date.now();
  await waitFor('"Departure" to leave the book', async () => {
    if (!(await elementText(driver, await byTestId(driver, 'document-list'))).includes('Departure')) return true;
    if (Date.now() - pressedAt > 3_000) {
      pressedAt = Date.now();
      try {
        for (const candidate of await card.findElements(By.css('button'))) {
          const name = (await candidate.getAttribute('aria-label')) || (await candidate.getText());
          if (name.trim() === 'Delete' && await candidate.isDisplayed()) {
            await candidate.click();
            break;
          }
        }
      } catch {
        // The card went meanwhile: the next look finds the book without it.
      }
    }
    return false;
  }, 30_000, 200);

  await moveWithin(driver, '/trash');
  const item = await byTestId(driver, 'trash-item');
  const itemText = await elementText(driver, item);
  expect(itemText).toContain('Departure');
  expect(itemText).toContain('Harbour');
  await world.keepScreen(tavrin);
  await clickWhenFree(() => button(item, 'Restore'));
  await byTestId(driver, 'trash-empty');
  // Back leads to the screen the writer came from: the book.
  await clickWhenFree(() => button(driver, 'Back'));
  await waitFor('the book', async () => (await driver.executeScript<string>('return location.pathname;')) === '/book/book-1');
  await moveWithin(driver, '/book/book-1');
  await waitFor('the book again, with "Departure" back', async () => (await elementText(driver, await byTestId(driver, 'document-list'))).includes('Departure'));
  expect(await storedBody(driver, 'doc-2')).toBe('Gulls over the pier.');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
