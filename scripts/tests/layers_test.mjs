// The layer check against a small application with one fault of each kind: imports that run up
// (static, dynamic, type-only, re-exported), a folder placed nowhere, and two files in a loop;
// tests and fixtures may import anything. Writes a JUnit report to the file named by its argument.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const run = spawnSync(process.execPath, [join(here, '../lib/layers.mjs'), '--mobile', join(here, 'fixtures/layers')], { encoding: 'utf8' });
const found = run.stderr.split('\n').filter(Boolean).sort();
const expected = [
  'src/base/dynamic.ts imports src/screen/s.ts: src/base (low) lies below src/screen (high)',
  'src/base/reexport.ts imports src/screen/s.ts: src/base (low) lies below src/screen (high)',
  'src/base/typeOnly.ts imports src/screen/types.ts: src/base (low) lies below src/screen (high)',
  'src/base/up.ts imports src/screen/s.ts: src/base (low) lies below src/screen (high)',
  'src/stray is not placed in mobile/layers.json: add it to the layer it belongs to',
  'files that import each other: src/base/b.ts, src/base/c.ts',
].sort();

const failures = [];
if (run.status !== 1) failures.push(`exit status ${run.status}, expected 1`);
if (JSON.stringify(found) !== JSON.stringify(expected)) {
  failures.push(`found:\n${found.join('\n')}\nexpected:\n${expected.join('\n')}`);
}
for (const failure of failures) console.error(failure);
const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const name = 'the layer check finds every upward import, unplaced folder and loop of a faulty application';
const body = failures.length === 0 ? `<testcase classname="layers" name="${name}"/>`
  : `<testcase classname="layers" name="${name}"><failure message="the check missed or invented problems">${escape(failures.join('\n'))}</failure></testcase>`;
if (process.argv[2]) {
  writeFileSync(process.argv[2], `<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="layers-check" tests="1" failures="${failures.length ? 1 : 0}">\n  ${body}\n</testsuite>\n`);
}
console.log(failures.length === 0 ? 'layer check: finds every planted fault' : 'layer check: FAILED');
process.exit(failures.length === 0 ? 0 : 1);
