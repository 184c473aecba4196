// Checks that the web application's imports only point down the layer order in mobile/layers.json:
// a file may import from its own folder and from folders listed before its own, never from one
// listed after it; every folder of mobile/src must be placed; and no files import each other in a
// loop. Tests (*.test.ts, *.test.tsx) and test fixtures (fixtures/ folders) may import anything.
//
//   node scripts/lib/layers.mjs [--mobile DIR] [--junit FILE]
//
// --mobile names another web application folder to check (the checker's own tests use a small one).
// Prints each upward import (file, line, import, and the two folders with their layers), each
// unplaced folder with the place its imports allow, and each loop; writes a JUnit report when asked
// (one case per folder, one for unplaced folders, one for the loops); exits 1 when anything is wrong.
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const option = (name) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
};
const mobile = resolve(option('--mobile') ?? join(root, 'mobile'));
const ts = createRequire(join(root, 'mobile', 'package.json'))('typescript');

const order = JSON.parse(readFileSync(join(mobile, 'layers.json'), 'utf8'));
// Every placed folder (or file) with its rank, lowest first; a path's place is its longest listed prefix.
const places = order.layers.flatMap((layer) => layer.folders.map((folder) => ({ folder, layer: layer.name })));
places.forEach((place, rank) => { place.rank = rank; });
const byLength = [...places].sort((a, b) => b.folder.length - a.folder.length);

function placeOf(path) {
  return byLength.find(({ folder }) => path === folder || path.startsWith(`${folder}/`));
}

const isExempt = (path) => /\.test\.tsx?$/.test(path) || path.split('/').includes('fixtures');

function sourceFiles(dir) {
  const files = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) files.push(...sourceFiles(path));
    else if (/\.(ts|tsx|mts)$/.test(name)) files.push(path);
  }
  return files;
}

const candidates = ['', '.ts', '.tsx', '.d.ts', '/index.ts', '/index.tsx'];

// The file an import names, relative to mobile/, or null for a package.
function resolveImport(from, specifier) {
  let base;
  if (specifier.startsWith('@/')) base = join(mobile, 'src', specifier.slice(2));
  else if (specifier.startsWith('@app/')) base = join(mobile, 'app', specifier.slice(5));
  else if (specifier.startsWith('.')) base = resolve(dirname(join(mobile, from)), specifier);
  else return null;
  const found = candidates.map((suffix) => base + suffix).find((path) => existsSync(path) && statSync(path).isFile());
  return relative(mobile, found ?? base);
}

const files = [...sourceFiles(join(mobile, 'src')), ...sourceFiles(join(mobile, 'app'))]
  .map((path) => relative(mobile, path))
  .filter((path) => !isExempt(path))
  .sort();

// Each file's imports of the application's own files: the file imported, as written, and its line.
const edges = new Map();
for (const file of files) {
  const source = readFileSync(join(mobile, file), 'utf8');
  const { importedFiles } = ts.preProcessFile(source, true, true);
  edges.set(file, importedFiles
    .map(({ fileName, pos }) => ({ target: resolveImport(file, fileName), specifier: fileName, line: source.slice(0, pos).split('\n').length }))
    .filter(({ target }) => target !== null));
}
const imports = new Map([...edges].map(([file, list]) => [file, list.map(({ target }) => target)]));

// The folder to name for a file that no listed folder holds: its top folder, or deeper where the
// order already places some of that folder's sub-folders (a new src/editor/x is "src/editor/x").
function unplacedFolder(file) {
  const parts = file.split('/');
  let depth = 2;
  while (depth < parts.length - 1 && places.some(({ folder }) => folder.startsWith(`${parts.slice(0, depth).join('/')}/`))) depth += 1;
  return parts.slice(0, Math.min(depth, parts.length)).join('/');
}

// Findings per folder of the order; folders the order does not place are findings of their own,
// with the place their imports allow: after the highest folder they import, before the lowest
// folder that imports them.
const findings = new Map(places.map(({ folder }) => [folder, []]));
const unplaced = new Map();
const unplacedEntry = (folder) => {
  if (!unplaced.has(folder)) unplaced.set(folder, { above: null, below: null });
  return unplaced.get(folder);
};
for (const file of files) {
  const from = placeOf(file);
  for (const { target, specifier, line } of edges.get(file)) {
    const to = placeOf(target);
    if (!from && to) {
      const entry = unplacedEntry(unplacedFolder(file));
      if (!entry.above || to.rank > entry.above.rank) entry.above = to;
    } else if (from && !to && edges.has(target)) {
      const entry = unplacedEntry(unplacedFolder(target));
      if (!entry.below || from.rank < entry.below.rank) entry.below = from;
    } else if (from && to && to.rank > from.rank) {
      findings.get(from.folder).push(`${file}:${line} imports '${specifier}' (${target}): ${from.folder} (${from.layer}) may not import from ${to.folder} (${to.layer}), which comes after it in mobile/layers.json`);
    }
  }
  if (!from) unplacedEntry(unplacedFolder(file));
}

function placement(folder, { above, below }) {
  const where = [];
  if (above) where.push(`after ${above.folder} (${above.layer}), the highest folder it imports`);
  if (below) where.push(`before ${below.folder} (${below.layer}), the lowest folder that imports it`);
  if (above && below && above.rank >= below.rank) {
    return `${folder} is not placed in mobile/layers.json, and no place fits: it imports ${above.folder} (${above.layer}) but ${below.folder} (${below.layer}), which comes earlier, imports it`;
  }
  return `${folder} is not placed in mobile/layers.json: add it ${where.length ? where.join(', and ') : 'to the layer it belongs to'}`;
}

// Loops among files, by Tarjan's strongly connected components.
function loops() {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  let next = 0;
  const visit = (file) => {
    index.set(file, next);
    low.set(file, next);
    next += 1;
    stack.push(file);
    onStack.add(file);
    for (const target of imports.get(file) ?? []) {
      if (!imports.has(target)) continue;
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file), low.get(target)));
      } else if (onStack.has(target)) {
        low.set(file, Math.min(low.get(file), index.get(target)));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== file);
    const selfImport = component.length === 1 && imports.get(file).includes(file);
    if (component.length > 1 || selfImport) found.push(component.sort());
  };
  for (const file of files) if (!index.has(file)) visit(file);
  return found.map((component) => `files that import each other: ${component.join(', ')}`);
}

const cases = [
  ...places.map(({ folder, layer }) => ({ name: `${folder} (${layer}) imports only from its own folder and the folders listed before it`, problems: findings.get(folder) })),
  {
    name: 'every folder of the web application is placed in mobile/layers.json',
    problems: [...unplaced].sort(([a], [b]) => a.localeCompare(b)).map(([folder, bounds]) => placement(folder, bounds)),
  },
  { name: 'no files import each other in a loop', problems: loops() },
];

const problems = cases.flatMap((c) => c.problems);
for (const problem of problems) console.error(problem);
console.log(`layers: ${files.length} files, ${problems.length} problem(s)`);

const junit = option('--junit');
if (junit !== undefined) {
  const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const body = cases.map(({ name, problems: list }) => (list.length === 0
    ? `  <testcase classname="layers" name="${escape(name)}"/>`
    : `  <testcase classname="layers" name="${escape(name)}"><failure message="${list.length} problem(s)">${escape(list.join('\n'))}</failure></testcase>`));
  const failures = cases.filter((c) => c.problems.length > 0).length;
  writeFileSync(junit, `<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="layers" tests="${cases.length}" failures="${failures}">\n${body.join('\n')}\n</testsuite>\n`);
}
process.exit(problems.length > 0 ? 1 : 0);
