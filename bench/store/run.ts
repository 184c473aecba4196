import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { reportContent } from './contentReport';
import { reportUpgrade } from './upgradeReport';
import { withNativeDatabase } from './nativeDatabase';
import { workload, type Timings } from './workload';

// The store workload over a 50 MB database: native SQLite in this process is the baseline; the same
// workload then runs in Chromium through the SQLite worker on IndexedDB, as the owner window opens the
// file and with SQLite's defaults. Prints milliseconds per operation and the ratio to native.

const ROOT = process.env.TAVRIN_ROOT ?? process.cwd();
const PAGE = 'http://127.0.0.1:4175/';

function native(): Promise<Timings> {
  return withNativeDatabase('tavrin-bench-', (database) => workload(database, true));
}

async function browser(): Promise<Record<string, Timings>> {
  const vite = join(ROOT, 'mobile/node_modules/vite/bin/vite.js');
  const server = spawn(process.execPath, [vite, 'preview', '--config', join(ROOT, 'bench/store/vite.config.mjs')], { stdio: 'inherit' });
  const instance = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    // Each configuration fills its own file in a fresh profile and measures it without reopening it.
    const run = async (mode: 'owner' | 'defaults') => {
      const page = await (await instance.newContext()).newPage();
      for (let attempt = 0; ; attempt += 1) {
        try {
          await page.goto(PAGE);
          break;
        } catch (failure) {
          if (attempt > 50) throw failure;
          await new Promise((resolve) => setTimeout(resolve, 200));
        }
      }
      await page.locator('body[data-ready="true"]').waitFor({ state: 'attached' });
      const timings = await page.evaluate((m) => (window as unknown as {
        storeBench: { run(mode: string, populate: boolean): Promise<Timings> };
      }).storeBench.run(m, true), mode);
      await page.context().close();
      return timings;
    };
    return { 'worker, SQLite defaults': await run('defaults'), 'worker, owner window': await run('owner') };
  } finally {
    await instance.close();
    server.kill();
  }
}

// The same page inside the shell (WebKitGTK), on a fresh profile; no figures when the program is not built.
// Leak reports of a sanitizer build (libraries' own caches) are not the benchmark's concern.
async function shell(): Promise<Record<string, Timings>> {
  const program = process.env.TAVRIN_BENCH_STORE_SHELL ?? join(ROOT, 'build/bin/tavrin-bench-store-shell');
  if (!existsSync(program)) {
    console.log(`shell: ${program} is not built (target tavrin-bench-store-shell); shell figures skipped`);
    return {};
  }
  const profile = mkdtempSync(join(tmpdir(), 'tavrin-bench-profile-'));
  try {
    const output = await new Promise<string>((resolve, reject) => {
      execFile(program, [], { env: { ASAN_OPTIONS: 'detect_leaks=0', ...process.env, TAVRIN_DATA_DIR: profile }, timeout: 900_000, maxBuffer: 1 << 20 },
        (failure, stdout) => (failure ? reject(failure) : resolve(stdout)));
    });
    const timings = JSON.parse(output.trim().split('\n').at(-1) ?? '{}') as Record<string, Timings> & { error?: string };
    if (timings.error) throw new Error(`shell: ${timings.error}`);
    return timings;
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}

const OPERATIONS: [keyof Timings, string][] = [
  ['smallWrite', 'small write transaction'], ['hundredRows', '100-row transaction'],
  ['firstPointSelect', 'point SELECT, first read'], ['pointSelect', 'point SELECT, read again'], ['repeatedScan', 'repeated LIKE scan'],
];

const baseline = await native();
const measured = { ...await browser(), ...await shell() };
console.log(`database: ${baseline.megabytes} MB native, ${measured['worker, owner window'].megabytes} MB in the worker`);
console.log(['configuration'.padEnd(26), ...OPERATIONS.map(([, label]) => label.padStart(26))].join(''));
const row = (name: string, timings: Timings) => console.log([name.padEnd(26), ...OPERATIONS.map(([key]) => {
  const ratio = name === 'native SQLite' ? '' : ` (${(timings[key] / baseline[key]).toFixed(1)}x)`;
  return `${timings[key].toFixed(2)} ms${ratio}`.padStart(26);
})].join(''));
row('native SQLite', baseline);
for (const [name, timings] of Object.entries(measured)) row(name, timings);
await reportContent(measured);
await reportUpgrade(measured);
