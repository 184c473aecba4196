// Launch to the bookshelf and library search in the real program, by library size: profiles of 0, 1,000,
// 10,000 and 100,000 documents in 100 books (bench/library/profiles.ts), each started several times; then
// the home's search overlay, typed into through the X server as a writer types.

import { readFileSync } from 'node:fs';

import {
  type Tavrin, type World, delay, expect, onboardedDevice, programWindow, test, waitFor, xdotool,
} from '../../e2e/webdriver/tavrin';
import { COMMON_WORD, MISSING_WORD, RARE_WORD, launchOn, libraryProfile } from './profiles';

const SIZES = (process.env.TAVRIN_BENCH_SIZES ?? '0,1000,10000,100000').split(',').map(Number);
const ROUNDS = Number(process.env.TAVRIN_BENCH_ROUNDS ?? 3);

// Notes, in the page, when the bookshelf first shows a book (or, in an empty library, its new-book card)
// and the frame after it has been painted; and, in the search overlay, the last input's time and when the
// results (or the no-results note) for the field's text first show after it.
const PROBE = `(() => {
  const bench = window.__libraryBench = { shelfShownAt: 0, books: 0, lastInputAt: 0, query: '', resultsAt: 0, results: 0 };
  const wall = (stamp) => performance.timeOrigin + stamp;
  const look = () => {
    if (bench.shelfShownAt === 0) {
      const shelf = document.querySelector('[data-testid="home-bookshelf"]');
      const shown = shelf && shelf.querySelector('[data-testid="home-book-card"], [data-testid="home-new-book"]');
      if (shown) {
        bench.shelfShownAt = -1;
        bench.books = shelf.querySelectorAll('[data-testid="home-book-card"]').length;
        requestAnimationFrame(() => setTimeout(() => { bench.shelfShownAt = Date.now(); }, 0));
      }
    }
    const overlay = document.querySelector('[data-testid="search-overlay"]');
    if (overlay && bench.lastInputAt > 0 && bench.resultsAt === 0) {
      const field = overlay.querySelector('input');
      const rows = overlay.querySelectorAll('[data-testid="search-result"]').length;
      const state = overlay.querySelector('[data-testid="search-state"]');
      // The page may still show the hint for an empty field while the field already holds the text.
      const settled = rows > 0 || (state !== null && state.getAttribute('data-state') === 'empty');
      if (field && field.value === bench.query && settled) {
        bench.resultsAt = -1;
        bench.results = rows;
        requestAnimationFrame(() => setTimeout(() => { bench.resultsAt = Date.now(); }, 0));
      }
    }
  };
  document.addEventListener('input', (event) => {
    if (!(event.target instanceof HTMLInputElement)) return;
    bench.lastInputAt = wall(event.timeStamp);
    bench.query = event.target.value;
    bench.resultsAt = 0;
    look();
  }, true);
  new MutationObserver(look).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
})();`;

/** With TAVRIN_BENCH_TRACE set, the last launch of each profile notes every statement sent to the database's
 * workers and prints the slowest of those answered before the bookshelf showed. */
const TRACE = process.env.TAVRIN_BENCH_TRACE !== undefined;
const TRACED_STATEMENTS = 12;

// Wraps the page's workers so that each request carrying an id and an SQL text is timed from its post to its
// answer: [posted at (page time), ms, SQL, rows answered].
const SQL_TRACE = `(() => {
  const log = window.__sqlTrace = [];
  const Original = window.Worker;
  window.Worker = function (url, options) {
    const worker = new Original(url, options);
    const pending = new Map();
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (message, transfer) => {
      if (message && message.id !== undefined && message.sql) pending.set(message.id, { at: performance.now(), sql: String(message.sql) });
      return post(message, transfer);
    };
    worker.addEventListener('message', (event) => {
      const entry = event.data && pending.get(event.data.id);
      if (!entry) return;
      pending.delete(event.data.id);
      const rows = Array.isArray(event.data.result) ? event.data.result.length : '';
      log.push([entry.at, performance.now() - entry.at, entry.sql.replace(/\\s+/g, ' ').slice(0, 160), rows]);
    });
    return worker;
  };
  window.Worker.prototype = Original.prototype;
})();`;

// The slowest statements answered before the bookshelf showed, one a line.
async function tracedStatements(tavrin: Tavrin): Promise<string[]> {
  const [shownAt, log] = await tavrin.driver.executeScript<[number, [number, number, string, number | ''][]]>(
    'return [window.__libraryBench.shelfShownAt - performance.timeOrigin, window.__sqlTrace];');
  const before = log.filter(([at, ms]) => at + ms <= shownAt);
  const total = before.reduce((sum, [, ms]) => sum + ms, 0);
  return [`${before.length} statements answered before the bookshelf showed, ${seconds(total)} summed; the slowest:`,
    ...[...before].sort((a, b) => b[1] - a[1]).slice(0, TRACED_STATEMENTS)
      .map(([at, ms, sql, rows]) => `  at ${seconds(at)} ${ms.toFixed(0).padStart(6)} ms ${String(rows).padStart(6)} rows  ${sql}`)];
}

// The wall-clock time at which process `pid` started, to about 10 ms.
function processStart(pid: number): number {
  const ticks = Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptime - ticks / 100) * 1000;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

interface Launch {
  tavrin: Tavrin;
  launchMs: number;
}

// Starts the program on `profile` and gives the time from its process's start to the bookshelf shown.
async function launchToShelf(world: World, profile: string, trace = false): Promise<Launch> {
  const tavrin = await launchOn(world, profile, `${onboardedDevice()}\n${PROBE}${trace ? `\n${SQL_TRACE}` : ''}`);
  const shownAt = await waitFor('the bookshelf shown', async () => {
    const at = await tavrin.driver.executeScript<number>('return window.__libraryBench ? window.__libraryBench.shelfShownAt : 0;');
    return at > 0 ? at : undefined;
  }, 900_000, 100);
  return { tavrin, launchMs: shownAt - processStart(tavrin.pid) };
}

// Types `text` into the search overlay through the X server and gives the time from the last key to the
// results shown, and how many rows were shown.
async function searchFor(tavrin: Tavrin, text: string): Promise<{ ms: number; rows: number; trace: string }> {
  const { driver } = tavrin;
  const window = await programWindow(tavrin.desktop, tavrin.pid);
  await xdotool(tavrin.desktop, 'windowactivate', '--sync', window.id);
  await driver.executeScript(`const field = document.querySelector('[data-testid="search-overlay"] input');
    field.focus(); field.select(); window.__libraryBench.lastInputAt = 0; window.__libraryBench.resultsAt = 0;`);
  await xdotool(tavrin.desktop, 'key', '--clearmodifiers', 'BackSpace');
  await delay(1_000);
  await xdotool(tavrin.desktop, 'type', '--delay', '80', text);
  const found = await waitFor(`results for "${text}"`, async () => {
    const bench = await driver.executeScript<{ lastInputAt: number; resultsAt: number; query: string; results: number }>(
      'return window.__libraryBench;');
    return bench.query === text && bench.resultsAt > 0 ? bench : undefined;
  }, 600_000, 50);
  return { ms: found.resultsAt - found.lastInputAt, rows: found.results, trace: TRACE ? await searchStatements(tavrin, found.lastInputAt, found.resultsAt) : '' };
}

// With the trace on, the statements the database answered between the last key and the results shown, with the
// slowest of them, and how long the worker had been busy with statements sent before the last key.
async function searchStatements(tavrin: Tavrin, from: number, to: number): Promise<string> {
  const [origin, log] = await tavrin.driver.executeScript<[number, [number, number, string, number | ''][]]>(
    'return [performance.timeOrigin, window.__sqlTrace];');
  const answered = log.filter(([at, ms]) => origin + at + ms >= from && origin + at + ms <= to);
  const before = answered.filter(([at]) => origin + at < from);
  const total = answered.reduce((sum, [, ms]) => sum + ms, 0);
  return `${answered.length} statements answered (${before.length} sent before the last key), ${total.toFixed(0)} ms summed; the slowest: `
    + [...answered].sort((a, b) => b[1] - a[1]).slice(0, 4).map(([, ms, sql, rows]) => `${ms.toFixed(0)} ms ${rows} rows ${sql.slice(0, 90)}`).join(' | ');
}

test('launch to the bookshelf and library search, by library size', async ({ world }) => {
  const rows: { documents: number; launches: number[]; books: number; searches: { text: string; ms: number; rows: number; trace: string }[]; load: string;
    trace: string[] }[] = [];
  for (const documents of SIZES) {
    const profile = await libraryProfile(world, documents);
    const launches: number[] = [];
    let books = 0;
    let searches: { text: string; ms: number; rows: number; trace: string }[] = [];
    let trace: string[] = [];
    const before = load();
    for (let round = 1; round <= ROUNDS; round += 1) {
      const { tavrin, launchMs } = await launchToShelf(world, profile, TRACE && round === ROUNDS);
      launches.push(launchMs);
      books = await tavrin.driver.executeScript<number>('return window.__libraryBench.books;');
      if (round === ROUNDS) {
        if (TRACE) trace = await tracedStatements(tavrin);
        // The first query is typed as soon as the bookshelf shows.
        await tavrin.driver.executeScript(`document.querySelector('[data-testid="home-screen"] header button').click();`);
        await waitFor('the search overlay', () => tavrin.driver.executeScript<boolean>(
          'return document.querySelector(\'[data-testid="search-overlay"] input\') !== null;'), 30_000, 50);
        searches = [];
        for (const text of [RARE_WORD, COMMON_WORD, MISSING_WORD, RARE_WORD]) searches.push({ text, ...(await searchFor(tavrin, text)) });
        await world.keepScreen(tavrin);
      }
      await tavrin.quit();
    }
    rows.push({ documents, launches, books, searches, load: `${before} / ${load()}`, trace });
  }

  const empty = rows.find((row) => row.documents === 0);
  const base = empty ? median(empty.launches) : Number.NaN;
  console.log('\nlaunch to the bookshelf shown (process start to the first book painted; median of the rounds), and search');
  console.log('(last key to the results painted, the overlay\'s 180 ms wait included); the program under test:', process.env.TAVRIN_WD_PROGRAM ?? 'build-test');
  console.log('documents   launch (rounds)                        / empty   books shown   load (1, 5, 15 min) before / after');
  for (const row of rows) {
    const launch = median(row.launches);
    console.log(`${String(row.documents).padEnd(11)} ${seconds(launch).padEnd(9)} (${row.launches.map(seconds).join(', ')})`.padEnd(52)
      + ` ${(launch / base).toFixed(2).padEnd(9)} ${String(row.books).padEnd(13)} ${row.load}`);
  }
  console.log('\ndocuments   search: first query, then the next ones (text: ms to results, rows shown)');
  for (const row of rows) {
    console.log(`${String(row.documents).padEnd(11)} ${row.searches.map((search) => `${search.text}: ${search.ms.toFixed(0)} ms (${search.rows})`).join('; ')}`);
  }
  for (const row of rows) {
    for (const search of row.searches.filter((each) => each.trace !== '')) console.log(`${row.documents} documents, "${search.text}": ${search.trace}`);
  }
  for (const row of rows.filter((each) => each.trace.length > 0)) console.log(`\n${row.documents} documents, the last launch: ${row.trace.join('\n')}`);
  console.log('targets: launch with 10,000 documents at most 1.3x the empty library, with 100,000 at most 2x; search results within 300 ms of the last key at 10,000');
  expect(rows.length).toBe(SIZES.length);
});
