// Keystroke to paint in the real program: the test build (WebKitGTK) under Xvfb, keys typed through the X
// server with xdotool into documents of 1,000, 10,000 and 100,000 words and an empty one opened in the
// editor; then 30 s of typing into the 100,000-word document with autosave on, watching the main thread.

import { readFileSync } from 'node:fs';

import { seedDocuments } from './documents';

import {
  By, type Tavrin, type WebDriver, childProcesses, delay, expect, launchOnboarded, moveWithin, programWindow, test, waitFor, xdotool,
} from '../../e2e/webdriver/tavrin';

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const SIZES = [0, 1_000, 10_000, 100_000];
/** Openings timed of the 1,000- and the 100,000-word documents, in turns. */
const OPENING_ROUNDS = 3;
const TYPED = 'and the quiet harbour held its breath while the river ran on ';
const WARM_UP = 'so ';
const LONG_TYPING_MS = 30_000;

// Every keydown's time to the end of the frame that shows it: the frame's callbacks, then its layout and
// paint, then the next task. Also a timer chain whose longest gap bounds the longest main-thread task: the
// page may run several tasks (keys, frames, worker replies) before a timer, so the chain also notes what it
// can time inside the gaps: each key's task (the first keydown listener to the end of the microtasks after
// its input event, of which the browser's own text insertion runs from beforeinput to input) and each frame
// (its callbacks to the next task the chain sees: layout, paint and whatever runs before that task).
const PROBE = `if (!window.__editorBench) {
  const bench = window.__editorBench = { samples: [], handled: [], measuring: false, watching: false, gaps: [], keys: [], frames: [] };
  document.addEventListener('keydown', (event) => {
    if (!bench.measuring) return;
    const now = performance.now();
    const start = event.timeStamp > 0 && now >= event.timeStamp && now - event.timeStamp < 5000 ? event.timeStamp : now;
    requestAnimationFrame(() => setTimeout(() => {
      bench.samples.push(performance.now() - start);
      bench.handled.push(performance.now() - now);
    }, 0));
  }, true);
  // Microtasks queued later run after those queued earlier, so the end of a chain of them comes after the
  // microtasks the key's own listeners queued (to this depth).
  const after = (then, depth = 16) => depth === 0 ? then() : queueMicrotask(() => after(then, depth - 1));
  let key = null;
  let frame = null;
  const seen = (now) => {
    if (frame === null) return;
    bench.frames.push([frame, now]);
    frame = null;
  };
  window.addEventListener('keydown', () => {
    if (!bench.watching) return;
    const now = performance.now();
    seen(now);
    key = { start: now, end: now, before: null, input: null };
    bench.keys.push(key);
    const mine = key;
    after(() => { mine.end = Math.max(mine.end, performance.now()); });
    requestAnimationFrame(() => { frame = performance.now(); });
  }, true);
  window.addEventListener('beforeinput', () => { if (bench.watching && key && key.before === null) key.before = performance.now(); }, true);
  window.addEventListener('input', () => { if (bench.watching && key && key.input === null) key.input = performance.now(); }, true);
  window.addEventListener('input', () => {
    if (!bench.watching || !key) return;
    const mine = key;
    after(() => { mine.end = Math.max(mine.end, performance.now()); });
  });
  bench.watch = () => {
    bench.watching = true;
    bench.gaps = [];
    bench.keys = [];
    bench.frames = [];
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      seen(now);
      bench.gaps.push([last, now]);
      last = now;
      if (bench.watching) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
  };
}`;

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value: number) => `${value.toFixed(2)} ms`;

// Opens the document in the editor within the running page and puts the caret at the end of its first paragraph.
async function open(tavrin: Tavrin, words: number): Promise<void> {
  const { driver } = tavrin;
  await moveWithin(driver, `/note/doc-${words}/edit`);
  const paragraphs = Math.max(1, Math.ceil(words / 80));
  await waitFor(`the ${words}-word document in the editor`, () => driver.executeScript<boolean>(
    `const root = document.querySelector('.ProseMirror'); return root !== null && root.children.length === ${paragraphs}
      && (${words} === 0 || root.textContent.length > 0);`), 180_000, 250);
  await delay(2_000);
  await driver.findElement(By.css('.ProseMirror > :first-child')).click();
  await key(tavrin, 'End');
  await driver.executeScript(PROBE);
}

interface Watched {
  gaps: [number, number][];
  keys: { start: number; end: number; before: number | null; input: number | null }[];
  frames: [number, number][];
}

// What the timer chain's gaps hold: the keys' tasks and the frames it timed, and what is left of each gap
// once those are taken out (other tasks back to back: worker replies, saves, renders, garbage collection).
function insideGaps({ gaps, keys, frames }: Watched) {
  const handled = keys.map((key) => key.end - key.start);
  const insertion = keys.flatMap((key) => (key.before === null || key.input === null ? [] : [key.input - key.before]));
  const spans = [...keys.map((key): [number, number] => [key.start, key.end]), ...frames].sort((a, b) => a[0] - b[0]);
  let rest = 0;
  let severalKeys = 0;
  for (const [from, to] of gaps) {
    let covered = 0;
    let reached = from;
    for (const [start, end] of spans) {
      if (end <= from || start >= to) continue;
      const clipped = Math.min(end, to);
      if (clipped > reached) covered += clipped - Math.max(start, reached);
      reached = Math.max(reached, clipped);
    }
    rest = Math.max(rest, to - from - covered);
    if (to - from > 50 && keys.filter((key) => key.start >= from && key.start < to).length > 1) severalKeys += 1;
  }
  const largest = (values: number[]) => (values.length === 0 ? 0 : Math.max(...values));
  const at = (values: number[], q: number) => (values.length === 0 ? 0 : quantile(values, q));
  return {
    key: { max: largest(handled), p50: at(handled, 0.5), p95: at(handled, 0.95), over: handled.filter((value) => value > 50).length, count: handled.length },
    insertion: { max: largest(insertion), p50: at(insertion, 0.5) },
    frame: largest(frames.map(([start, end]) => end - start)),
    rest,
    severalKeys,
  };
}

async function key(tavrin: Tavrin, ...keys: string[]): Promise<void> {
  const window = await programWindow(tavrin.desktop, tavrin.pid);
  await xdotool(tavrin.desktop, 'windowactivate', '--sync', window.id);
  for (const name of keys) await xdotool(tavrin.desktop, 'key', '--clearmodifiers', name);
}

// Types through the X server, as a keyboard does, `delayMs` between keys.
async function type(tavrin: Tavrin, text: string, delayMs: number): Promise<void> {
  const window = await programWindow(tavrin.desktop, tavrin.pid);
  await xdotool(tavrin.desktop, 'windowactivate', '--sync', window.id);
  await xdotool(tavrin.desktop, 'type', '--delay', String(delayMs), text);
}

async function editorText(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(`return document.querySelector('.ProseMirror > :first-child').textContent;`);
}

// The editor's text once it has not changed for 3 s: the page may still be working through keys it queued
// while it was busy, and under load the X server drops some, so the exact typed text may never show.
async function settledText(driver: WebDriver): Promise<string> {
  let shown = await editorText(driver);
  for (let still = 0; still < 6; ) {
    await delay(500);
    const now = await editorText(driver);
    still = now === shown ? still + 1 : 0;
    shown = now;
  }
  return shown;
}

// The page's process among the program's children (the web process with the most memory mappings), how many
// mappings it has and how long reading its /proc smaps takes at the median of three reads. The engine reads
// that file on the page's thread every 30 s to check the process's memory use, a gap no script of the page
// sees; the read grows with the number of mappings.
function webProcessMemoryMap(program: number): { mappings: number; readMs: number } | undefined {
  let found: { pid: number; mappings: number } | undefined;
  for (const { pid, name } of childProcesses(program)) {
    if (name !== 'WebKitWebProces') continue;
    try {
      const mappings = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').length - 1;
      if (!found || mappings > found.mappings) found = { pid, mappings };
    } catch {
      // the process ended while we looked
    }
  }
  if (!found) return undefined;
  const { pid } = found;
  const reads = [0, 1, 2].map(() => {
    const start = performance.now();
    readFileSync(`/proc/${pid}/smaps`, 'utf8');
    return performance.now() - start;
  });
  return { mappings: found.mappings, readMs: quantile(reads, 0.5) };
}

// Opens a document in the editor from the library, as a link in the page does, and notes in the page how long
// until its first screen of text is painted and editable: the editable root holds its first paragraph's text
// (the frame after that has been painted). Then a key typed at the start of that paragraph, and how long
// until it shows.
const OPEN_TIMED = `const [path] = arguments;
  const bench = window.__openBench = { shown: 0, typed: 0, start: performance.now() };
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
  const check = () => {
    const root = document.querySelector('.ProseMirror');
    const first = root && root.firstElementChild;
    if (root && root.isContentEditable && first && first.textContent.length > 0) {
      requestAnimationFrame(() => setTimeout(() => { bench.shown = performance.now() - bench.start; }, 0));
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`;

async function timedOpening(tavrin: Tavrin, words: number): Promise<{ shown: number; typed: number }> {
  const { driver } = tavrin;
  await moveWithin(driver, '/library');
  await waitFor('the library', () => driver.executeScript<boolean>('return document.querySelector(\'.ProseMirror\') === null;'), 60_000, 100);
  await delay(3_000);
  await driver.executeScript(OPEN_TIMED, `/note/doc-${words}/edit`);
  const shown = await waitFor(`the ${words}-word document's first screen`, async () => {
    const at = await driver.executeScript<number>('return window.__openBench.shown;');
    return at > 0 ? at : undefined;
  }, 180_000, 20);
  // The caret in the first paragraph, where a click puts it; a key typed there shows as one more character.
  const length = 'return document.querySelector(\'.ProseMirror > :first-child\').textContent.length;';
  await driver.findElement(By.css('.ProseMirror > :first-child')).click();
  const before = await driver.executeScript<number>(length);
  await key(tavrin, 'q');
  const typed = await waitFor('the typed key shown', async () => (await driver.executeScript<number>(length)) > before
    ? driver.executeScript<number>('return performance.now() - window.__openBench.start;') : undefined, 60_000, 20);
  await key(tavrin, 'BackSpace');
  return { shown, typed };
}

// Keystroke to paint from the event's time stamp (waiting in the queue included), and from the page's handling of it.
async function keystrokes(tavrin: Tavrin, words: number): Promise<{ samples: number[]; handled: number[] }> {
  await open(tavrin, words);
  await type(tavrin, WARM_UP, 80);
  await tavrin.driver.executeScript('window.__editorBench.samples = []; window.__editorBench.handled = []; window.__editorBench.measuring = true;');
  await type(tavrin, TYPED.repeat(2), 80);
  await settledText(tavrin.driver);
  return tavrin.driver.executeScript<{ samples: number[]; handled: number[] }>(
    'window.__editorBench.measuring = false; return { samples: window.__editorBench.samples, handled: window.__editorBench.handled };');
}

test('keystroke to paint and the longest main-thread task while typing', async ({ world }) => {
  const loadBefore = load();
  const tavrin = await launchOnboarded(world, {}, undefined, ['resourceReferencePanel']);
  const { driver } = tavrin;
  await seedDocuments(driver, SIZES);

  const rows: { words: number; p50: number; p95: number; count: number }[] = [];
  console.log('\nkeystroke to paint (key event time stamp to the end of the frame showing it; in brackets from the page handling the key),');
  console.log(`program ${process.env.TAVRIN_WD_PROGRAM ?? 'build-test'}, WebKitGTK under Xvfb`);
  console.log('words     keys   p50                  p95                  p95 / empty');
  for (const words of SIZES) {
    const { samples, handled } = await keystrokes(tavrin, words);
    expect(samples.length).toBeGreaterThan(TYPED.length);
    const row = { words, p50: quantile(samples, 0.5), p95: quantile(samples, 0.95), count: samples.length };
    rows.push(row);
    const both = (value: number, page: number) => `${ms(value)} (${ms(page)})`.padEnd(20);
    console.log(`${String(row.words).padEnd(9)} ${String(row.count).padEnd(6)} ${both(row.p50, quantile(handled, 0.5))} `
      + `${both(row.p95, quantile(handled, 0.95))} ${(row.p95 / rows[0].p95).toFixed(2)}`);
  }
  const mounted = await driver.executeScript<string>(`const root = document.querySelector('.ProseMirror');
    return root.querySelectorAll(':scope > [data-virtual-block="mounted"]').length + ' of ' + root.children.length;`);
  console.log(`blocks mounted in the 100,000-word document: ${mounted}`);
  const largest = rows[rows.length - 1];
  console.log(`target at 100,000 words: at most 1.25x the empty document at p95 (${(largest.p95 / rows[0].p95).toFixed(2)})`);
  await world.keepScreen(tavrin);

  // Opening from the library: the first screen painted and editable, and a key typed at once, in turns.
  const openings: Record<number, { shown: number[]; typed: number[] }> = { 1_000: { shown: [], typed: [] }, 100_000: { shown: [], typed: [] } };
  for (let round = 0; round < OPENING_ROUNDS; round += 1) {
    for (const words of [1_000, 100_000]) {
      const { shown, typed } = await timedOpening(tavrin, words);
      openings[words].shown.push(shown);
      openings[words].typed.push(typed);
    }
  }
  const median = (values: number[]) => quantile(values, 0.5);
  console.log('\nopening from the library (the route changed to the first screen of text painted and editable; then a key typed at the caret shown), median of '
    + `${OPENING_ROUNDS}, in turns:`);
  for (const words of [1_000, 100_000]) {
    console.log(`${String(words).padEnd(9)} first screen ${ms(median(openings[words].shown))} (${openings[words].shown.map(ms).join(', ')}); `
      + `typed key shown ${ms(median(openings[words].typed))}`);
  }
  console.log(`100,000 / 1,000 words, first screen: ${(median(openings[100_000].shown) / median(openings[1_000].shown)).toFixed(2)} (target at most 1.5)`);

  // Typing on in the largest document, autosave on, the main thread watched.
  await open(tavrin, 100_000);
  await driver.executeScript('window.__editorBench.watch();');
  const started = Date.now();
  let typed = '';
  while (Date.now() - started < LONG_TYPING_MS) {
    await type(tavrin, TYPED, 60);
    typed += TYPED;
  }
  const lastKey = Date.now();
  const watched = await driver.executeScript<Watched>(
    'const bench = window.__editorBench; bench.watching = false; return { gaps: bench.gaps, keys: bench.keys, frames: bench.frames };');
  const inside = insideGaps(watched);
  const gaps = watched.gaps.map(([from, to]) => to - from);
  const longest = Math.max(...gaps);
  console.log(`\n${(LONG_TYPING_MS / 1000).toFixed(0)} s of typing (${typed.length} keys) into the 100,000-word document, autosave on:`);
  console.log(`longest main-thread task (longest gap of a 0 ms timer chain, several tasks may run in one): ${ms(longest)}; `
    + `gaps over 50 ms: ${gaps.filter((gap) => gap > 50).length} (${inside.severalKeys} of them with two keys or more); p99 gap ${ms(quantile(gaps, 0.99))}`);
  console.log(`longest single pieces seen inside the gaps: a key's task ${ms(inside.key.max)} (p50 ${ms(inside.key.p50)}, p95 ${ms(inside.key.p95)}, `
    + `${inside.key.over} of ${inside.key.count} over 50 ms; the browser's text insertion in it p50 ${ms(inside.insertion.p50)}, longest ${ms(inside.insertion.max)}); `
    + `a frame ${ms(inside.frame)}; the rest of a gap outside keys and frames ${ms(inside.rest)}`);
  console.log('target: at most 50 ms');
  const map = webProcessMemoryMap(tavrin.pid);
  if (map) {
    console.log(`the page's process: ${map.mappings} memory mappings; reading its /proc smaps takes ${ms(map.readMs)} here `
      + '(the engine reads it on the page\'s thread every 30 s to check memory use, a gap no script sees)');
  }

  // What the editor shows, once the queued keys are handled, reaches the library; how much of the typing
  // arrived is printed.
  const shown = await settledText(driver);
  const drained = Date.now();
  console.log(`typed phrases shown in the editor: ${shown.split(TYPED.trim()).length - 1} of ${2 + typed.length / TYPED.length}, `
    + `the last ${((drained - lastKey) / 1000 - 3).toFixed(1)} s after the last key was sent`);
  await driver.manage().setTimeouts({ script: 120_000 });
  // The stored first paragraph; the body writes spaces a reader would lose (trailing, repeated) as references.
  const storedParagraph = () => driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_TEST_HOOKS__.content().then((store) => store.getDocument('doc-100000'))
      .then((document) => done(document.body.split('\\n\\n')[0].replace(/&#32;/g, ' ')), (error) => done('failed: ' + error));`);
  let stored = '';
  const saved = await waitFor('the typed text saved', async () => {
    stored = await storedParagraph();
    return stored === shown;
  }, 120_000, 500).catch(async (error: unknown) => {
    let at = 0;
    while (at < shown.length && shown[at] === stored[at]) at += 1;
    console.log(`editor and stored paragraph differ at ${at} of ${shown.length} / ${stored.length} characters:`);
    console.log(`  editor ${JSON.stringify(shown.slice(Math.max(0, at - 40), at + 80))}`);
    console.log(`  stored ${JSON.stringify(stored.slice(Math.max(0, at - 40), at + 80))}`);
    await world.keepScreen(tavrin);
    throw error;
  });
  expect(saved).toBe(true);
  console.log(`the editor's text was in the library ${((Date.now() - drained) / 1000).toFixed(1)} s after it was read`);
  await world.keepScreen(tavrin);
  await tavrin.quit();
  console.log(`load (1, 5, 15 min) at the start ${loadBefore}, at the end ${load()}`);
});
