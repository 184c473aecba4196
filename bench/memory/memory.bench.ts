// Memory of the real program and all its processes (PSS, each shared page counted once), by library size on
// the home screen, then with a 100,000-word document open in the editor after 30 s of typing and after going
// back to the library, against a bare WebKitGTK page measured in the same run.

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  type Tavrin, type World, By, delay, expect, moveWithin, onboardedDevice, paths, programWindow, test, waitFor, xdotool,
} from '../../e2e/webdriver/tavrin';
import { launchOn, libraryProfile } from '../library/profiles';
import { type MappingKinds, type ProcessMemory, mappingKinds, treeMemory } from './processMemory';

const SIZES = (process.env.TAVRIN_BENCH_SIZES ?? '0,1000,10000,100000').split(',').map(Number);
/** The library the long document is opened in. */
const EDITOR_LIBRARY = Number(process.env.TAVRIN_BENCH_EDITOR_LIBRARY ?? 10_000);
/** How long a screen is left alone before its memory is read. */
const SETTLE_MS = Number(process.env.TAVRIN_BENCH_SETTLE_MS ?? 15_000);
const TYPING_MS = 30_000;
const TYPED = 'and the quiet harbour held its breath while the river ran on ';
const LONG_WORDS = 100_000;
const BARE_PROGRAM = process.env.TAVRIN_BENCH_BARE ?? join(paths.root, 'build-bench', 'bin', 'tavrin-bench-startup-bare');
/** More of the program's environment, as NAME=value pairs apart by spaces: the engine's allocator settings, to compare. */
const PROGRAM_ENV = Object.fromEntries((process.env.TAVRIN_BENCH_ENV ?? '').split(' ').filter((pair) => pair.includes('='))
  .map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));

// Notes in the page when the bookshelf first shows a book (or, in an empty library, its new-book card).
const SHELF_PROBE = `(() => {
  const look = () => {
    const shelf = document.querySelector('[data-testid="home-bookshelf"]');
    if (shelf && shelf.querySelector('[data-testid="home-book-card"], [data-testid="home-new-book"]')) window.__shelfShown = true;
  };
  new MutationObserver(look).observe(document, { childList: true, subtree: true });
})();`;

// A document of `words` words in paragraphs of 80, stored in the page through the screens' content store.
const SEED_LONG = `const done = arguments[arguments.length - 1];
  const [words] = arguments;
  (async () => {
    const store = await window.__TAVRIN_TEST_HOOKS__.content();
    const vocabulary = 'the a of and to in was her his that with for had on at not but from they she river stone window morning letter garden'.split(' ');
    let state = 11;
    const word = () => { state = (state * 1103515245 + 12345) % 2147483648; return vocabulary[state % vocabulary.length]; };
    const paragraphs = [];
    for (let written = 0; written < words; written += 80) paragraphs.push(Array.from({ length: Math.min(80, words - written) }, word).join(' ') + '.');
    const at = new Date().toISOString();
    await store.saveDocument({ id: 'doc-long', bookId: 'book-000', title: 'The long one', body: paragraphs.join('\\n\\n'),
      imageAttachmentIds: [], createdAt: at, updatedAt: at });
  })().then(() => done('ok'), (error) => done(String(error && error.stack || error)));`;

const mb = (kb: number) => `${(kb / 1024).toFixed(0)} MB`;
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

interface Reading {
  label: string;
  pss: number;
  processes: ProcessMemory[];
  kinds?: MappingKinds;
  mappings?: number;
  reservations?: { sizeMb: number; pssMb: number }[];
  load: string;
}

// The program's memory now, with its largest web process's mappings by kind.
function read(label: string, pid: number): Reading {
  const { processes, pss } = treeMemory(pid);
  const web = processes.filter((entry) => entry.name.startsWith('WebKitWebProces')).sort((a, b) => b.pss - a.pss)[0];
  const kinds = web ? mappingKinds(web.pid) : undefined;
  return { label, pss, processes, kinds: kinds?.kinds, mappings: kinds?.mappings, reservations: kinds?.largestReservations, load: load() };
}

async function launchToShelf(world: World, profile: string): Promise<Tavrin> {
  const tavrin = await launchOn(world, profile, `${onboardedDevice()}\n${SHELF_PROBE}`, PROGRAM_ENV);
  await waitFor('the bookshelf shown', () => tavrin.driver.executeScript<boolean>('return window.__shelfShown === true;'), 900_000, 200);
  return tavrin;
}

// The bare WebKitGTK program on the test's display with the start-up bench's page, its memory once it has painted.
async function bareReading(world: World, tavrin: Tavrin): Promise<Reading> {
  const data = mkdtempSync(join(world.dir, 'bare-'));
  const bare = spawn(BARE_PROGRAM, [join(paths.root, 'bench', 'startup', 'page', 'index.html'), data, 'stay'], {
    env: { ...process.env, ...tavrin.desktop.env }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise<void>((resolve, reject) => {
      bare.stdout.once('data', () => resolve());
      bare.once('exit', (code) => reject(new Error(`the bare program ended (${code})`)));
    });
    await delay(SETTLE_MS);
    return read('bare WebKitGTK page', bare.pid ?? 0);
  } finally {
    bare.kill('SIGTERM');
  }
}

async function typeFor(tavrin: Tavrin, ms: number): Promise<void> {
  const window = await programWindow(tavrin.desktop, tavrin.pid);
  await xdotool(tavrin.desktop, 'windowactivate', '--sync', window.id);
  for (const started = Date.now(); Date.now() - started < ms;) await xdotool(tavrin.desktop, 'type', '--delay', '60', TYPED);
}

test('memory of the program by library size, with a long document open and after it, against a bare page', async ({ world }) => {
  const readings: Reading[] = [];
  let empty: Reading | undefined;
  for (const documents of SIZES) {
    const profile = await libraryProfile(world, documents);
    const tavrin = await launchToShelf(world, profile);
    await delay(SETTLE_MS);
    const reading = read(`home, ${documents} documents`, tavrin.pid);
    readings.push(reading);
    if (documents === 0) empty = reading;
    if (documents === SIZES[0]) readings.push(await bareReading(world, tavrin));
    await tavrin.quit();
  }

  // A 100,000-word document stored in a copy of the library, then the program started again on it.
  const profile = await libraryProfile(world, EDITOR_LIBRARY);
  const seeding = await launchToShelf(world, profile);
  await seeding.driver.manage().setTimeouts({ script: 600_000 });
  expect(await seeding.driver.executeAsyncScript<string>(SEED_LONG, LONG_WORDS)).toBe('ok');
  await seeding.quit();
  const tavrin = await launchToShelf(world, profile);
  await delay(SETTLE_MS);
  const before = read(`home, ${EDITOR_LIBRARY} documents, before the long document`, tavrin.pid);
  readings.push(before);
  await moveWithin(tavrin.driver, '/note/doc-long/edit');
  await waitFor('the long document in the editor', () => tavrin.driver.executeScript<boolean>(
    `const root = document.querySelector('.ProseMirror'); return root !== null && root.children.length >= ${LONG_WORDS / 80};`), 300_000, 250);
  await delay(2_000);
  await tavrin.driver.findElement(By.css('.ProseMirror > :first-child')).click();
  await typeFor(tavrin, TYPING_MS);
  readings.push(read('100,000-word document open, after 30 s of typing', tavrin.pid));
  await moveWithin(tavrin.driver, '/library');
  await waitFor('the library again', () => tavrin.driver.executeScript<boolean>(
    'return document.querySelector(\'[data-testid="home-book-card"]\') !== null;'), 120_000, 250);
  await delay(SETTLE_MS);
  const after = read('back at the library', tavrin.pid);
  readings.push(after);
  await world.keepScreen(tavrin);
  await tavrin.quit();

  const bare = readings.find((reading) => reading.label.startsWith('bare'));
  const ratio = (value: number, base?: Reading) => (base ? (value / base.pss).toFixed(2) : '-');
  console.log(`\nPSS of the program and all its processes (${process.env.TAVRIN_WD_PROGRAM ?? 'build-test'}), settled ${SETTLE_MS / 1000} s`
    + `${process.env.TAVRIN_BENCH_ENV ? `, the program's environment adding ${process.env.TAVRIN_BENCH_ENV}` : ''}`);
  console.log('state                                                           PSS       / empty   / bare    load');
  for (const reading of readings) {
    console.log(`${reading.label.padEnd(63)} ${mb(reading.pss).padEnd(9)} ${ratio(reading.pss, empty).padEnd(9)} ${ratio(reading.pss, bare).padEnd(9)} ${reading.load}`);
  }
  console.log(`back at the library / before the document opened: ${(after.pss / before.pss).toFixed(2)}`);
  console.log('targets: the home with 10,000 documents at most 2x the bare page; the long document typed in at most 3x; back at the library within 10% of before');
  for (const reading of readings) {
    console.log(`\n${reading.label}: ${reading.processes.map((entry) => `${entry.name} ${mb(entry.pss)} (anonymous ${mb(entry.anonymous)}, files ${mb(entry.file)}, shared ${mb(entry.shared)})`).join('; ')}`);
    if (reading.kinds) {
      console.log(`  the largest web process, ${reading.mappings} mappings, by kind: ${Object.entries(reading.kinds).sort((a, b) => b[1] - a[1])
        .map(([kind, kb]) => `${kind} ${mb(kb)}`).join('; ')}`);
      console.log(`  its largest reservations (size, PSS in MB): ${(reading.reservations ?? []).map((entry) => `${entry.sizeMb.toFixed(0)}/${entry.pssMb.toFixed(0)}`).join(', ')}`);
    }
  }
});
