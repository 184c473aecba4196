// The layer check against a small application with one fault of each kind: imports that run up
// (static, dynamic, type-only, re-exported; each named with its line), folders placed nowhere
// (with the place their imports allow, a sub-folder of a placed parent, and one that fits nowhere),
// and two files in a loop;
// tests and fixtures may import anything. Writes a JUnit report to the file named by its argument.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const run = spawnSync(process.execPath, [join(here, '../lib/layers.mjs'), '--mobile', join(here, 'fixtures/layers')], { encoding: 'utf8' });
const found = run.stderr.split('\n').filter(Boolean).sort();
const expected = [
  "src/base/dynamic.ts:1 imports '../screen/s' (src/screen/s.ts): src/base (low) may not import from src/screen (high), which comes after it in mobile/layers.json",
  "src/base/reexport.ts:2 imports '@/screen/s' (src/screen/s.ts): src/base (low) may not import from src/screen (high), which comes after it in mobile/layers.json",
  "src/base/typeOnly.ts:1 imports '@/screen/types' (src/screen/types.ts): src/base (low) may not import from src/screen (high), which comes after it in mobile/layers.json",
  "src/base/up.ts:1 imports '@/screen/s' (src/screen/s.ts): src/base (low) may not import from src/screen (high), which comes after it in mobile/layers.json",
  'src/deep/fresh is not placed in mobile/layers.json: add it after src/base (low), the highest folder it imports, and before src/screen (high), the lowest folder that imports it',
  'src/stray is not placed in mobile/layers.json: add it after src/screen (high), the highest folder it imports',
  'src/wedged is not placed in mobile/layers.json, and no place fits: it imports src/screen (high) but src/base (low), which comes earlier, imports it',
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
