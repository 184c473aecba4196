import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { openNodeConnection } from '../../mobile/src/database/nodeConnection';
import { prepareDatabase } from '../../mobile/src/database/openDatabase';
import { createSingleWindowDatabase } from '../../mobile/src/database/singleWindowDatabase';
import { workload, type Timings } from './workload';

// The store workload over a 50 MB database: native SQLite in this process is the baseline; the same
// workload then runs in Chromium through the SQLite worker on IndexedDB, as the owner window opens the
// file and with SQLite's defaults. Prints milliseconds per operation and the ratio to native.

const ROOT = process.env.TAVRIN_ROOT ?? process.cwd();
const PAGE = 'http://127.0.0.1:4175/';

async function native(): Promise<Timings> {
  const directory = mkdtempSync(join(tmpdir(), 'tavrin-bench-'));
  const connection = openNodeConnection(join(directory, 'tavrin.db'));
  try {
    await prepareDatabase(connection);
    return await workload(createSingleWindowDatabase(connection), true);
  } finally {
    connection.close();
    rmSync(directory, { recursive: true, force: true });
  }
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

const OPERATIONS: [keyof Timings, string][] = [
  ['smallWrite', 'small write transaction'], ['hundredRows', '100-row transaction'],
  ['pointSelect', 'point SELECT'], ['repeatedScan', 'repeated LIKE scan'],
];

const baseline = await native();
const measured = await browser();
console.log(`database: ${baseline.megabytes} MB native, ${measured['worker, owner window'].megabytes} MB in the worker`);
console.log(['operation'.padEnd(26), 'native ms'.padStart(10), ...Object.keys(measured).flatMap((name) => [`${name} ms`.padStart(30), 'ratio'.padStart(8)])].join(''));
for (const [key, label] of OPERATIONS) {
  const cells = Object.values(measured).flatMap((timings) => [
    timings[key].toFixed(2).padStart(30), `${(timings[key] / baseline[key]).toFixed(1)}x`.padStart(8),
  ]);
  console.log([label.padEnd(26), baseline[key].toFixed(2).padStart(10), ...cells].join(''));
}
