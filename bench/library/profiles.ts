// Libraries of many documents for the library and memory benches: 100 books holding documents of about
// 300 words, written in the real program through the screens' own content store, and kept outside the
// repository so that a profile of 100,000 documents is written once (TAVRIN_BENCH_PROFILES names the
// folder; ~/.cache/tavrin-bench-profiles by default). A kept profile is copied for each run.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';

import {
  type Tavrin, type World, delay, launch, moveWithin, onboardedDevice, paths, waitFor,
} from '../../e2e/webdriver/tavrin';

/** Books of every profile; documents are dealt to them in turn. */
export const PROFILE_BOOKS = 100;
/** Words of a document, in four paragraphs. */
export const DOCUMENT_WORDS = 300;
/** One document in this many holds the word `RARE_WORD`. */
export const RARE_EVERY = 97;
/** A word only every `RARE_EVERY`th document holds; `COMMON_WORD` is in nearly every one; `MISSING_WORD` in none. */
export const RARE_WORD = 'saffron';
export const COMMON_WORD = 'harbour';
export const MISSING_WORD = 'quixotic';
/** Changes whenever what a profile holds changes, so kept profiles of another kind are not used. */
const GENERATOR_VERSION = 2;
/** Documents' times run back from the moment of writing over this span: a few a day are recent. */
const SPAN_MS = 365 * 86_400_000;
/** Documents stored per call into the page, in one transaction, and saved side by side within it. */
const CHUNK = Number(process.env.TAVRIN_BENCH_PROFILE_CHUNK ?? 100);
const SIDE_BY_SIDE = 10;

/** Where kept profiles live. */
export const profilesFolder = process.env.TAVRIN_BENCH_PROFILES ?? join(process.env.XDG_CACHE_HOME ?? join(homedir(), '.cache'), 'tavrin-bench-profiles');

// The file format version the program of this tree writes; a kept profile of an older one is upgraded
// once by starting the program on it, and kept again.
function databaseVersion(): number {
  const schema = readFileSync(join(paths.root, 'mobile', 'src', 'database', 'schema.ts'), 'utf8');
  const found = /SYNC_DATABASE_VERSION = (\d+)/.exec(schema);
  if (!found) throw new Error('no SYNC_DATABASE_VERSION in mobile/src/database/schema.ts');
  return Number(found[1]);
}

const profileName = (documents: number, version: number) => `library-${documents}-g${GENERATOR_VERSION}-db${version}`;

// Stores `count` documents from `first` on (and the books with the first chunk), in the page, through the
// screens' content store: each document is saved by its own saveDocument (its row, list summary, mirror block
// and pending record), but the saves of one call share a single transaction of the database, as a batch, so
// that the library is not written one commit at a time. The store's database is swapped, for the calls, for
// one whose every statement and transaction runs inside the batch's transaction.
const SEED = `const done = arguments[arguments.length - 1];
  const [first, count, books, words, rareEvery, rareWord, newest, spanMs, total, sideBySide] = arguments;
  (async () => {
    const hooks = window.__TAVRIN_TEST_HOOKS__;
    while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
    const store = await hooks.content();
    const vocabulary = ('the a of and to in was her his that with for had on at not but from they she which were said ' +
      'would there their all when been one what into could him over time down only about then after before river stone ' +
      'window morning letter garden silent winter harbour candle shadow road quiet lantern meadow orchard bridge ' +
      'thread copper ember hollow willow').split(' ');
    const bookId = (n) => 'book-' + String(n).padStart(3, '0');
    const step = total > 1 ? spanMs / (total - 1) : 0;
    const at = (n) => new Date(newest - Math.round(n * step)).toISOString();
    const documentOf = (n) => {
      let seed = (n + 1) * 0x9e3779b9;
      const random = () => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
      };
      const word = () => vocabulary[Math.floor(random() * vocabulary.length)];
      const paragraphs = [];
      for (let p = 0; p < 4; p += 1) {
        const list = Array.from({ length: words / 4 }, word).map((each) => (each === rareWord ? 'the' : each));
        if (p === 1 && n % rareEvery === 0) list[7] = rareWord;
        paragraphs.push(list.join(' ') + '.');
      }
      const time = at(n);
      return { id: 'doc-' + String(n).padStart(6, '0'), bookId: bookId(n % books), title: 'Chapter ' + (n + 1),
        body: paragraphs.join('\\n\\n'), imageAttachmentIds: [], createdAt: time, updatedAt: time };
    };
    const database = store.context.database;
    await database.withExclusiveTransactionAsync(async (transaction) => {
      const batch = {
        ...database,
        runAsync: (sql, values) => transaction.runAsync(sql, values),
        getFirstAsync: (sql, values) => transaction.getFirstAsync(sql, values),
        getAllAsync: (sql, values) => transaction.getAllAsync(sql, values),
        withExclusiveTransactionAsync: (task) => task(transaction),
      };
      const own = store.context;
      store.context = { ...own, database: batch };
      try {
        if (first === 0) {
          const created = new Date(newest - spanMs - 86400000).toISOString();
          for (let n = 0; n < books; n += 1) {
            await store.saveBook({ id: bookId(n), title: 'Book ' + (n + 1), description: 'Stories of the ' + (n + 1) + ' shelf',
              createdAt: created, updatedAt: created });
          }
        }
        for (let n = first; n < first + count; n += sideBySide) {
          const saves = [];
          for (let k = n; k < Math.min(first + count, n + sideBySide); k += 1) saves.push(store.saveDocument(documentOf(k)));
          await Promise.all(saves);
        }
      } finally {
        store.context = own;
      }
    });
  })().then(() => done('ok'), (error) => done(String(error && error.stack || error)));`;

/** The program on `profile` with an onboarded device, at the library; `script` runs before the page's own, `env`
 * adds to the program's environment. */
async function launchOn(world: World, profile: string, script = onboardedDevice(), env: Record<string, string> = {}): Promise<Tavrin> {
  const file = join(world.dir, 'prepare.js');
  writeFileSync(file, script);
  return launch(world, { profile, env: { TAVRIN_TEST_USER_SCRIPT: file, LANG: 'en_US.UTF-8', ...env }, sessionTimeoutMs: 600_000 });
}

// Writes a profile of `documents` documents into `profile` (the program quits at the end, having stored it all).
async function writeProfile(world: World, profile: string, documents: number, log: (line: string) => void): Promise<void> {
  const tavrin = await launchOn(world, profile);
  const { driver } = tavrin;
  await driver.manage().setTimeouts({ script: 3_600_000 });
  // A screen outside the library's frame, which reads nothing of the library while the documents are written.
  await waitFor('the page', () => driver.executeScript<boolean>('return !!window.__TAVRIN_TEST_HOOKS__;'), 120_000);
  await moveWithin(driver, '/auth/reset-password');
  const started = Date.now();
  const newest = Date.now();
  for (let first = 0; first < Math.max(documents, 1); first += CHUNK) {
    const count = Math.min(CHUNK, documents - first);
    const answer = await driver.executeAsyncScript<string>(SEED, first, count, PROFILE_BOOKS, DOCUMENT_WORDS, RARE_EVERY, RARE_WORD,
      newest, SPAN_MS, documents, SIDE_BY_SIDE);
    if (answer !== 'ok') throw new Error(`writing the profile failed: ${answer}`);
    const written = first + count;
    if (written % 5_000 === 0 || written === documents || process.env.TAVRIN_BENCH_PROFILE_CHUNK) {
      const seconds = (Date.now() - started) / 1000;
      log(`  ${written} of ${documents} documents written in ${seconds.toFixed(0)} s`);
    }
  }
  await tavrin.quit();
}

// Starts the program once on `profile` so that it upgrades its database, and quits once the library shows.
async function upgradeProfile(world: World, profile: string): Promise<void> {
  const tavrin = await launchOn(world, profile);
  await waitFor('the bookshelf after the upgrade', () => tavrin.driver.executeScript<boolean>(
    'return document.querySelector(\'[data-testid="home-bookshelf"]\') !== null;'), 1_800_000, 1_000);
  await delay(2_000);
  await tavrin.quit();
}

/**
 * A copy, in the world's folder, of a profile of `documents` documents in 100 books: the kept one when
 * there is one for this file format, else one written now (or upgraded from a kept one of an older
 * format) and kept for later runs.
 */
export async function libraryProfile(world: World, documents: number, log: (line: string) => void = console.log): Promise<string> {
  mkdirSync(profilesFolder, { recursive: true });
  const version = databaseVersion();
  const kept = join(profilesFolder, profileName(documents, version));
  if (!existsSync(kept)) {
    const building = `${kept}.part`;
    rmSync(building, { recursive: true, force: true });
    const older = readdirSync(profilesFolder)
      .map((name) => new RegExp(`^library-${documents}-g${GENERATOR_VERSION}-db(\\d+)$`).exec(name))
      .filter((found) => found !== null && Number(found[1]) < version)
      .sort((a, b) => Number(b?.[1]) - Number(a?.[1]))[0];
    if (older) {
      log(`upgrading the kept profile ${older[0]} to file format ${version}`);
      execFileSync('cp', ['-a', join(profilesFolder, older[0]), building]);
      await upgradeProfile(world, building);
    } else {
      log(`writing a profile of ${documents} documents in ${PROFILE_BOOKS} books (kept in ${profilesFolder})`);
      mkdirSync(building, { recursive: true });
      await writeProfile(world, building, documents, log);
    }
    renameSync(building, kept);
  }
  const copy = world.freshProfile();
  rmSync(copy, { recursive: true, force: true });
  execFileSync('cp', ['-a', kept, copy]);
  return copy;
}

export { launchOn };
