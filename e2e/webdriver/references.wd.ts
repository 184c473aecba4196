// Reference files in the real program: a file the writer chooses through the shell's open dialog is
// bookmarked and read, read again by its bookmark after the program starts over on the same profile,
// and a path the writer never chose is refused without being read.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { CHART_RED_SHARE, chartPdf, redShares } from '../pdfFixtures';

import {
  By, type Tavrin, type WebDriver, type World, byTestId, elementText, expect, launch, launchOnboarded, moveWithin, pressOn, programWindows,
  seedArrival, test, typeOnDisplay, waitFor,
} from './tavrin';

type Answer = { ok: true; value: unknown } | { ok: false; error: string };

/** Runs a shell command from the page through the transport the web client uses. */
async function command(driver: WebDriver, name: string, args: Record<string, unknown>): Promise<Answer> {
  return driver.executeAsyncScript<Answer>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_INTERNALS__.invoke(arguments[0], arguments[1])
      .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`, name, args);
}

/** Chooses `path` in the shell's open dialog once it is on screen. */
async function chooseInOpenDialog(world: World, tavrin: Tavrin, path: string): Promise<void> {
  const { desktop, pid } = tavrin;
  const dialog = await waitFor('the open dialog', async () =>
    (await programWindows(desktop, pid)).find((window) => window.label === 'GtkFileChooserDialog'), 20_000);
  await pressOn(desktop, dialog.id, 'ctrl+l');
  await typeOnDisplay(desktop, path);
  await world.keepScreen(tavrin);
  // A completion the entry offers may take the first Return; the dialog closes on a later one.
  await waitFor('the open dialog accepting the path', async () => {
    const open = (await programWindows(desktop, pid)).some((window) => window.id === dialog.id);
    if (open) await pressOn(desktop, dialog.id, 'Return');
    return !open;
  }, 20_000, 2_000);
}

/** Opens the shell's open dialog from the page as the web client does, chooses `path` in it and
 * checks that the page received it. */
async function pickFromPage(world: World, tavrin: Tavrin, path: string): Promise<void> {
  const { driver } = tavrin;
  await driver.executeScript(`window.__picked = undefined;
    window.__TAVRIN_INTERNALS__.invoke('plugin:dialog|open', { options: { title: 'Attach a reference' } })
      .then((value) => { window.__picked = { ok: true, value }; }, (error) => { window.__picked = { ok: false, error: String(error) }; });`);
  await chooseInOpenDialog(world, tavrin, path);
  const picked = await waitFor('the chosen path in the page', async () =>
    driver.executeScript<Answer | null>('return window.__picked ?? null;'), 20_000);
  expect(picked).toEqual({ ok: true, value: path });
}

test('a file chosen in the open dialog is bookmarked, read, and read again by its bookmark after a restart', async ({ world }) => {
  const chosen = join(world.dir, 'harbour notes.txt');
  const neverChosen = join(world.dir, 'private.txt');
  writeFileSync(chosen, 'The ship came in at dawn.\n');
  writeFileSync(neverChosen, 'not for the page');
  const expected = Buffer.from('The ship came in at dawn.\n').toString('base64');

  const first = await launch(world);
  await first.started();
  const refused = 'Reference file was not chosen in the file dialog';
  expect(await command(first.driver, 'reference_file_bookmark', { path: chosen })).toEqual({ ok: false, error: refused });

  await pickFromPage(world, first, chosen);
  const bookmark = await command(first.driver, 'reference_file_bookmark', { path: chosen });
  expect(bookmark.ok).toBe(true);
  const location = (bookmark as { value: string }).value;
  expect(location).toMatch(/^bookmark:[A-Za-z0-9+/]+=*$/);
  expect(await command(first.driver, 'read_reference_file', { path: location })).toEqual({ ok: true, value: expected });
  expect(await command(first.driver, 'read_reference_file', { path: chosen })).toEqual({ ok: true, value: expected });

  // Paths the writer never chose are neither bookmarked nor read, whatever the page names.
  for (const path of [neverChosen, '/etc/passwd']) {
    expect(await command(first.driver, 'reference_file_bookmark', { path })).toEqual({ ok: false, error: refused });
    expect(await command(first.driver, 'read_reference_file', { path })).toEqual({ ok: false, error: refused });
  }
  // A bookmark the page makes up for another file does not open.
  const forged = `bookmark:${Buffer.concat([Buffer.alloc(16), Buffer.from(neverChosen), Buffer.alloc(32)]).toString('base64')}`;
  expect(await command(first.driver, 'read_reference_file', { path: forged })).toEqual({ ok: false, error: 'Invalid bookmark' });
  await first.quit();

  // A new run knows no chosen paths, but the stored bookmark still opens the file.
  const again = await launch(world, { profile: first.profile });
  await again.started();
  expect(await command(again.driver, 'read_reference_file', { path: location })).toEqual({ ok: true, value: expected });
  expect(await command(again.driver, 'read_reference_file', { path: chosen })).toEqual({ ok: false, error: refused });
  await world.keepScreen(again);
  await again.quit();
});

// An 8 × 8 red PNG and a short text beside a PDF: one of each viewer's kind.
const RED_PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEklEQVR4nGP4z8CAFWEXHbQSACj/P8Fu7N9hAAAAAElFTkSuQmCC', 'base64');

const RESOURCE_GUIDES = [
  'resources', 'resourceAdd', 'resourceReferenceLibrary', 'resourceReferenceRegister', 'resourceReferenceAdd', 'resourceReferencePanel',
  'resourceReferenceView',
];

async function clickTestId(driver: WebDriver, id: string): Promise<void> {
  await (await byTestId(driver, id)).click();
}

/** Opens the entry titled `title` and waits until its viewer shows it; gives what the viewer shows. */
async function openResource(driver: WebDriver, title: string): Promise<string> {
  const row = await waitFor(`the row "${title}"`, async () => {
    for (const candidate of await driver.findElements(By.css('[data-testid="resource-row"]'))) {
      if ((await elementText(driver, candidate)).includes(title)) return candidate;
    }
    return undefined;
  }, 20_000);
  await row.click();
  return waitFor(`the viewer of "${title}"`, () => driver.executeScript<string | null>(`
    const viewer = [...document.querySelectorAll('[data-testid="resource-viewer"]')].pop();
    if (!viewer) return null;
    const text = viewer.querySelector('[data-testid="resource-text"]');
    if (text) return 'text: ' + text.textContent;
    const image = viewer.querySelector('[data-testid="resource-image"]');
    if (image) return image.complete && image.naturalWidth > 0 ? 'image: ' + image.naturalWidth + 'x' + image.naturalHeight : null;
    return viewer.querySelector('[data-testid="resource-pdf"]') ? 'pdf' : null;`), 20_000).then((shown) =>
    shown === 'pdf' ? pdfPagesShown(driver) : shown);
}

// The PDF's page drawn in the page itself: the share of red of each drawn page, once one is drawn.
async function pdfPagesShown(driver: WebDriver): Promise<string> {
  const shares = await waitFor('a drawn PDF page', async () => {
    const drawn = await driver.executeScript<number[] | null>(`return (${redShares.toString()})(arguments[0]);`,
      '[data-testid="resource-viewer"] [data-testid="resource-pdf"]');
    return drawn !== null && drawn.length > 0 ? drawn : undefined;
  }, 20_000);
  return `pdf: ${JSON.stringify(shares)}`;
}

test('files attached through the resources panel open in their viewers, and again after a restart', async ({ world }) => {
  const files = {
    'harbour chart.pdf': await chartPdf(),
    'red flag.png': RED_PNG,
    'tide notes.txt': Buffer.from('High water at 06:12.\n'),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(world.dir, name), bytes);
  const expected = { 'harbour chart.pdf': `pdf: [${CHART_RED_SHARE}]`, 'red flag.png': 'image: 8x8', 'tide notes.txt': 'text: High water at 06:12.\n' };

  const first = await launchOnboarded(world, {}, undefined, RESOURCE_GUIDES);
  await seedArrival(first.driver, 'The ship came in.');
  await moveWithin(first.driver, '/book/book-1/resources');
  await byTestId(first.driver, 'resource-library');
  for (const name of Object.keys(files)) {
    const add = await waitFor('the Add button, enabled', async () => {
      const button = await first.driver.findElement(By.xpath('//*[@data-testid="resource-library"]//button[normalize-space(.)="Add"]'));
      return (await button.isEnabled()) ? button : undefined;
    }, 20_000);
    await add.click();
    await clickTestId(first.driver, 'resource-add-file');
    await chooseInOpenDialog(world, first, join(world.dir, name));
    expect(await openResource(first.driver, name)).toBe(expected[name as keyof typeof expected]);
    await world.keepScreen(first);
  }
  await first.quit();

  const again = await launchOnboarded(world, {}, first.profile, RESOURCE_GUIDES);
  await moveWithin(again.driver, '/book/book-1/resources');
  for (const name of Object.keys(files)) {
    expect(await openResource(again.driver, name)).toBe(expected[name as keyof typeof expected]);
    await world.keepScreen(again);
  }
  await again.quit();
});
