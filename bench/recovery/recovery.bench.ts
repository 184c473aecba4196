// What a kill loses in the real program: the test build (WebKitGTK) under Xvfb types into documents of 0,
// 10,000 and 100,000 words through the X server, and is killed (SIGKILL, the program and every process it
// started) at a random moment of the typing; the next start opens the document again and finds what it kept.

import {
  By, type Tavrin, type WebDriver, type World, delay, expect, killProcessTree, launchOnboarded, moveWithin, programWindow,
  test, waitFor, xdotool,
} from '../../e2e/webdriver/tavrin';
import { seedDocuments } from '../editor/documents';

const SIZES = (process.env.TAVRIN_RECOVERY_SIZES ?? '0,10000,100000').split(',').map(Number);
const KILLS = Number(process.env.TAVRIN_RECOVERY_KILLS ?? 30);
const FIRST_KILL_MS = 500;
const LAST_KILL_MS = 20_000;
const POLL_MS = 150;
const KEY_DELAY_MS = 45;
const PHRASES = ['the tide came in over the stones ', 'and the lamps were lit one by one ', 'she wrote until the ink ran dry ',
  'a gull cried somewhere past the harbour wall ', 'nobody answered the second letter '];

// A deterministic random sequence, so two runs of the bench kill at the same moments.
let seed = 20_260_301;
const random = () => {
  seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648;
  return seed / 2_147_483_648;
};

/** What the writer saw before one kill: each reading of the editor's first paragraph, the header's state with it. */
interface Seen {
  readonly at: number;
  readonly text: string;
  readonly saved: boolean;
}

/** One run: what was seen while typing, when the kill came, and what the next start found. */
interface Run {
  readonly words: number;
  readonly seen: Seen[];
  readonly killedAt: number;
  readonly typingStarted: number;
}

interface Outcome {
  readonly savedLost: number;
  readonly typedLost: number;
  readonly secondsLost: number;
  readonly offered: boolean;
  readonly olderOffered: boolean;
  readonly savedRemovedByRestore: number;
}

// The first paragraph as the editor shows it, and whether the header says it is stored.
const READ = `const paragraph = document.querySelector('.ProseMirror > :first-child');
  const state = (document.querySelector('[data-testid="save-state"]')?.textContent ?? '').trim();
  return paragraph === null ? null : [paragraph.textContent, state];`;

// The stored body's first paragraph and those of the document's recovery records, newest first. The body
// writes spaces a reader would lose (trailing, repeated) as references.
const STORED = `const done = arguments[arguments.length - 1];
  const id = arguments[0];
  const first = (body) => body.split('\\n\\n')[0].replace(/&#32;/g, ' ');
  window.__TAVRIN_TEST_HOOKS__.content().then(async (store) => {
    const document = await store.getDocument(id);
    const recoveries = await store.listEditorV2Recoveries(id);
    done({ stored: first(document.body), recoveries: recoveries.map((recovery) => first(recovery.document.body)) });
  }).catch((error) => done({ error: String(error) }));`;

const commonPrefix = (a: string, b: string) => {
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) at += 1;
  return at;
};

const quantile = (values: number[], q: number) => {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// Puts the caret at the end of the editor's first paragraph. (End would go to the end of the line clicked, in the
// middle of a paragraph that wraps: the typing would then land inside the text the bench compares by its start.)
const CARET_AT_END = `const paragraph = document.querySelector('.ProseMirror > :first-child');
  const range = document.createRange();
  range.selectNodeContents(paragraph);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);`;

// Opens the document in the editor and answers whether the recovery prompt showed first.
async function openDocument(driver: WebDriver, words: number): Promise<boolean> {
  await moveWithin(driver, `/note/doc-${words}/edit`);
  const paragraphs = Math.max(1, Math.ceil(words / 80));
  const shown = await waitFor(`the ${words}-word document or its recovery prompt`, () => driver.executeScript<string | null>(
    `if (document.querySelector('[data-testid="recovery-prompt"]')) return 'prompt';
     const root = document.querySelector('.ProseMirror');
     return root !== null && root.children.length >= ${paragraphs} ? 'editor' : null;`), 240_000, 250);
  return shown === 'prompt';
}

// What the next start found of a run, and what restoring the offered recovery did to the saved text.
async function outcomeOf(tavrin: Tavrin, run: Run): Promise<Outcome> {
  const { driver } = tavrin;
  const offered = await openDocument(driver, run.words);
  const found = await driver.executeAsyncScript<{ stored: string; recoveries: string[]; error?: string }>(STORED, `doc-${run.words}`);
  if (found.error !== undefined) throw new Error(found.error);
  const last = run.seen.at(-1)?.text ?? '';
  const savedShown = run.seen.filter((seen) => seen.saved).at(-1)?.text ?? '';
  const savedLost = savedShown.length - commonPrefix(savedShown, found.stored);
  const kept = Math.max(commonPrefix(last, found.stored), ...found.recoveries.map((text) => commonPrefix(last, text)));
  const typedLost = Math.max(0, last.length - kept);
  // How long before the kill the first lost character showed.
  const firstLost = run.seen.find((seen) => seen.text.length > kept);
  const secondsLost = typedLost === 0 || firstLost === undefined ? 0 : (run.killedAt - firstLost.at) / 1000;
  // An offer whose text is no more than a part of the saved text is an older one.
  const olderOffered = offered && found.recoveries.some((text) => text.length < found.stored.length && found.stored.startsWith(text));
  let savedRemovedByRestore = 0;
  if (offered) {
    const before = found.stored;
    await driver.findElement(By.css('[data-testid="recovery-prompt"] article button')).click();
    await waitFor('the editor after the restore', () => driver.executeScript<boolean>(
      "return document.querySelector('.ProseMirror') !== null;"), 60_000, 250);
    const after = await driver.executeAsyncScript<{ stored: string }>(STORED, `doc-${run.words}`);
    savedRemovedByRestore = before.length - commonPrefix(before, after.stored);
  }
  return { savedLost, typedLost, secondsLost, offered, olderOffered, savedRemovedByRestore };
}

// Types phrases through the X server, steadily within a phrase and with pauses between them, until `stop`.
async function typeUntil(tavrin: Tavrin, stop: { done: boolean }): Promise<void> {
  const window = await programWindow(tavrin.desktop, tavrin.pid);
  await xdotool(tavrin.desktop, 'windowactivate', '--sync', window.id);
  while (!stop.done) {
    const phrase = PHRASES[Math.floor(random() * PHRASES.length)];
    await xdotool(tavrin.desktop, 'type', '--delay', String(KEY_DELAY_MS), phrase).catch(() => undefined);
    if (random() < 0.4) await delay(Math.floor(random() * 1_500));
  }
}

// One run: the editor open at the end of the first paragraph, typing for a random time, then the kill.
async function typeAndKill(tavrin: Tavrin, words: number): Promise<Run> {
  const { driver } = tavrin;
  await driver.findElement(By.css('.ProseMirror > :first-child')).click();
  await driver.executeScript(CARET_AT_END);
  await delay(200);
  const seen: Seen[] = [];
  const stop = { done: false };
  const typingStarted = Date.now();
  const typing = typeUntil(tavrin, stop);
  const killAfter = FIRST_KILL_MS + random() * (LAST_KILL_MS - FIRST_KILL_MS);
  while (Date.now() - typingStarted < killAfter) {
    const read = await driver.executeScript<[string, string] | null>(READ).catch(() => null);
    if (read !== null) seen.push({ at: Date.now(), text: read[0], saved: read[1] === 'Saved on device' });
    await delay(POLL_MS);
  }
  const killedAt = Date.now();
  killProcessTree(tavrin.pid);
  stop.done = true;
  await typing;
  await tavrin.ended();
  return { words, seen, killedAt, typingStarted };
}

async function start(world: World, profile?: string): Promise<Tavrin> {
  return launchOnboarded(world, {}, profile, ['resourceReferencePanel']);
}

test('what a kill loses of the typing', async ({ world }) => {
  test.setTimeout(6 * 60 * 60_000);
  let tavrin = await start(world);
  const { profile } = tavrin;
  await seedDocuments(tavrin.driver, SIZES);
  const outcomes = new Map<number, Outcome[]>(SIZES.map((words) => [words, []]));
  const rates = new Map<number, number[]>(SIZES.map((words) => [words, []]));
  let previous: Run | null = null;
  for (const words of SIZES) {
    for (let kill = 0; kill < KILLS; kill += 1) {
      if (previous !== null) {
        const outcome = await outcomeOf(tavrin, previous);
        outcomes.get(previous.words)!.push(outcome);
        console.log(`${previous.words} words, kill ${outcomes.get(previous.words)!.length}: ${JSON.stringify(outcome)}`);
        if (previous.words !== words) await openDocument(tavrin.driver, words);
      } else {
        await openDocument(tavrin.driver, words);
      }
      await delay(1_000);
      previous = await typeAndKill(tavrin, words);
      const typed = (previous.seen.at(-1)?.text.length ?? 0) - (previous.seen[0]?.text.length ?? 0);
      const span = ((previous.seen.at(-1)?.at ?? previous.typingStarted) - (previous.seen[0]?.at ?? previous.typingStarted)) / 1000;
      if (span > 1) rates.get(words)!.push(typed / span);
      tavrin = await start(world, profile);
    }
  }
  const outcome = await outcomeOf(tavrin, previous!);
  outcomes.get(previous!.words)!.push(outcome);
  await world.keepScreen(tavrin);
  await tavrin.quit();

  console.log(`\nwhat a SIGKILL of the program (and every process it started) at a random moment 0.5-20 s into the typing loses,`);
  console.log(`test build, WebKitGTK under Xvfb, keys ${KEY_DELAY_MS} ms apart within a phrase, pauses up to 1.5 s between some phrases`);
  console.log('words     kills  shown as saved, lost  typed and lost: p50 / p95 (chars)  p50 / p95 (s of typing)  recovery offered  older offered  saved text removed by a restore');
  for (const words of SIZES) {
    const list = outcomes.get(words)!;
    const chars = list.map((each) => each.typedLost);
    const seconds = list.map((each) => each.secondsLost);
    const rate = quantile(rates.get(words)!, 0.5);
    console.log(`${String(words).padEnd(9)} ${String(list.length).padEnd(6)} ${String(list.reduce((sum, each) => sum + each.savedLost, 0)).padEnd(21)} `
      + `${`${quantile(chars, 0.5)} / ${quantile(chars, 0.95)}`.padEnd(35)} ${`${quantile(seconds, 0.5).toFixed(2)} / ${quantile(seconds, 0.95).toFixed(2)}`.padEnd(24)} `
      + `${String(list.filter((each) => each.offered).length).padEnd(17)} ${String(list.filter((each) => each.olderOffered).length).padEnd(14)} `
      + `${list.reduce((sum, each) => sum + each.savedRemovedByRestore, 0)}   (typing ${rate.toFixed(1)} chars/s)`);
  }
  console.log('target: 0 characters shown as saved lost; p95 at most 1 s of typing lost; no older recovery offered');
  for (const words of SIZES) {
    expect(outcomes.get(words)!.reduce((sum, each) => sum + each.savedLost, 0)).toBe(0);
  }
});
