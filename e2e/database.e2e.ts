import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinDatabaseHarness } from './harness/database';

const HARNESS = `${HARNESS_ORIGIN}/database.html`;
const TIMEOUT_FAILURE = 'failed: Shared database owner stopped responding; retry the operation';

declare global {
  interface Window {
    tavrinDatabase: TavrinDatabaseHarness;
  }
}

async function openPage(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  return page;
}

const notes = (page: Page) => page.evaluate(async () =>
  (await window.tavrinDatabase.all('SELECT text FROM notes ORDER BY text')).map((row) => row.text));

test('the first page owns the database and answers the statements of a second page', async ({ context }) => {
  const first = await openPage(context);
  await first.evaluate(async () => {
    await window.tavrinDatabase.exec('CREATE TABLE notes (text TEXT PRIMARY KEY, data BLOB)');
    await window.tavrinDatabase.run('INSERT INTO notes VALUES (?, ?)', ['from first', new Uint8Array([1, 2, 250])]);
  });
  expect(await first.evaluate(() => window.tavrinDatabase.owner())).toBe(true);
  // With one window, everything is served locally.
  expect(await first.evaluate(() => window.tavrinDatabase.traffic())).toEqual({ requests: 0, answers: 0 });

  const second = await openPage(context);
  expect(await second.evaluate(() => window.tavrinDatabase.all('SELECT text, data FROM notes')))
    .toEqual([{ text: 'from first', data: new Uint8Array([1, 2, 250]) }]);
  expect(await second.evaluate(() => window.tavrinDatabase.run('INSERT INTO notes (text) VALUES (?)', ['from second'])))
    .toEqual({ changes: 1, lastInsertRowId: 2 });
  expect(await second.evaluate(() => window.tavrinDatabase.owner())).toBe(false);
  expect((await second.evaluate(() => window.tavrinDatabase.traffic())).answers).toBeGreaterThanOrEqual(2);
  expect(await notes(first)).toEqual(['from first', 'from second']);

  // A second page's transaction is one unit: committed whole, or rolled back whole on a failure.
  const outcomes = await second.evaluate(async () => {
    const h = window.tavrinDatabase;
    h.begin('good');
    await h.step('good', 'INSERT INTO notes (text) VALUES (?)', ['t1']);
    await h.step('good', 'INSERT INTO notes (text) VALUES (?)', ['t2']);
    const good = await h.commit('good');
    h.begin('bad');
    await h.step('bad', 'INSERT INTO notes (text) VALUES (?)', ['t3']);
    const duplicate = await h.step('bad', 'INSERT INTO notes (text) VALUES (?)', ['t1']);
    const bad = await h.commit('bad');
    return { good, duplicate, bad };
  });
  expect(outcomes).toEqual({
    good: 'committed',
    duplicate: 'failed: UNIQUE constraint failed: notes.text',
    bad: 'failed: UNIQUE constraint failed: notes.text',
  });
  expect(await notes(first)).toEqual(['from first', 'from second', 't1', 't2']);

  // SQLite's own error text reaches both pages; the owner's failure keeps its type and code.
  expect(await first.evaluate(() => window.tavrinDatabase.failure('SELECT missing FROM notes')))
    .toEqual({ name: 'SqliteError', message: 'no such column: missing', code: 1 });
  expect(await second.evaluate(() => window.tavrinDatabase.failure('SELECT missing FROM notes')))
    .toEqual({ name: 'Error', message: 'no such column: missing', code: null });
});

test('closing the owner in the middle of its own transaction loses that transaction; the next call elsewhere takes over', async ({ context }) => {
  const first = await openPage(context);
  await first.evaluate(() => window.tavrinDatabase.exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('kept')"));
  const second = await openPage(context);
  expect(await notes(second)).toEqual(['kept']);

  await first.evaluate(async () => {
    window.tavrinDatabase.begin('open');
    await window.tavrinDatabase.step('open', "INSERT INTO notes VALUES ('lost')");
  });
  await first.close();

  expect(await notes(second)).toEqual(['kept']);
  expect(await second.evaluate(() => window.tavrinDatabase.owner())).toBe(true);
  await second.evaluate(() => window.tavrinDatabase.run("INSERT INTO notes VALUES ('after')"));
  expect(await notes(second)).toEqual(['after', 'kept']);
});

test('closing the owner in the middle of another page\'s transaction rolls it back and makes that page the owner', async ({ context }) => {
  const first = await openPage(context);
  await first.evaluate(() => window.tavrinDatabase.exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('kept')"));
  const second = await openPage(context);
  expect(await second.evaluate(async () => {
    window.tavrinDatabase.begin('open');
    return window.tavrinDatabase.step('open', "INSERT INTO notes VALUES ('gone')");
  })).toEqual({ changes: 1, lastInsertRowId: 2 });
  await first.close();

  // While the closed page still holds the owner lock, nobody answers the next statement for 8 s; once the lock
  // is free, the statement makes this page the owner, which refuses it at once: the transaction it belongs to
  // went with the old owner, and must not be stored in part. Either way its failure ends the transaction.
  const waited = await second.evaluate(async () => {
    const started = performance.now();
    const step = await window.tavrinDatabase.step('open', "INSERT INTO notes VALUES ('also gone')");
    return { step, seconds: (performance.now() - started) / 1000 };
  });
  expect(waited.step).toBe(TIMEOUT_FAILURE);
  expect(waited.seconds).toBeLessThan(12);
  expect(await second.evaluate(() => window.tavrinDatabase.commit('open'))).toBe(TIMEOUT_FAILURE);
  expect(await second.evaluate(() => window.tavrinDatabase.owner())).toBe(true);
  expect(await notes(second)).toEqual(['kept']);
});

test('the app\'s handle keeps its rows across a reload and refuses a file of a newer version', async ({ page }) => {
  await page.goto(HARNESS);
  expect(await page.evaluate(async () => {
    await window.tavrinDatabase.run("INSERT INTO books (id, title, created_at, updated_at) VALUES ('b1', 'Kept', '', '')");
    return window.tavrinDatabase.appHandle('PRAGMA user_version');
  })).toEqual([{ user_version: 14 }]);
  await page.reload();
  expect(await page.evaluate(() => window.tavrinDatabase.appHandle('SELECT id, title FROM books')))
    .toEqual([{ id: 'b1', title: 'Kept' }]);

  await page.evaluate(() => window.tavrinDatabase.exec('PRAGMA user_version = 15'));
  await page.reload();
  const refused = await page.evaluate(() => window.tavrinDatabase.appHandle('SELECT 1').then(() => 'opened', (failure: Error) => failure.message));
  expect(refused).toBe('Local database was created by a newer Tavrin version');
  await page.reload();
  expect(await page.evaluate(() => window.tavrinDatabase.all('PRAGMA user_version').catch((failure: Error) => failure.message)))
    .toBe('Local database was created by a newer Tavrin version');
});
