// Speed of the body writer and reader, each against a baseline measured in the same run:
//  1. a mixed manuscript of about 5 MB (headings, decorated paragraphs with marks, links, notes, lists, quotes,
//     code and tables): writing and reading it next to plain markdown-it parsing the same body (ratio of
//     throughputs, at least 1 wanted);
//  2. one paragraph of 8,000 hard-broken lines with one italic word per line, next to the same text without the
//     italics (ratio of times, at most 2 wanted: writing stays linear inside a paragraph).
// Each ratio is printed by the wall clock and by CPU time, each the fastest of rounds that alternate the runs.
// Run from anywhere: node bench/markdown/run.mjs (needs `npm ci` in mobile/ first).
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

const mobile = fileURLToPath(new URL('../../mobile/', import.meta.url));
const require = createRequire(`${mobile}package.json`);
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);

const server = await createServer({ root: mobile, configFile: `${mobile}vite.config.ts`, logLevel: 'error', server: { middlewareMode: true, hmr: false } });
const markdown = await server.ssrLoadModule('/src/editor/markdown/index.ts');
const { proseSchema } = await server.ssrLoadModule('/src/editor/prose/schema.ts');
const markdownIt = (await import(pathToFileURL(require.resolve('markdown-it')).href)).default;

const words = ['바람이', 'the', 'quiet', '문장은', 'river', 'ran', '길게', 'under', 'stone', '이어졌다', 'and', 'light', '책을', 'snake_case', 'a*b'];
let seed = 7;
const nextWord = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return words[seed % words.length];
};
const sentence = (n) => Array.from({ length: n }, nextWord).join(' ');
const text = (value, ...marks) => proseSchema.text(value, marks.map(([name, attrs]) => proseSchema.mark(name, attrs)));
const node = (type, attrs, content) => proseSchema.node(type, attrs, content);
const paragraph = (attrs, ...content) => node('paragraph', attrs, content);
const item = (...content) => node('list_item', null, content);

/** A manuscript of at least `megabytes` MB of body. */
function manuscript(megabytes) {
  const blocks = [];
  const annotations = {};
  let size = 0;
  for (let section = 0; size < megabytes * 1e6; section++) {
    const start = blocks.length;
    blocks.push(node('heading', { level: 2 }, [text(sentence(4))]));
    for (let i = 0; i < 6; i++) {
      const id = `note-${section}-${i}`;
      if (i === 3) annotations[id] = sentence(8);
      blocks.push(
        paragraph(
          i === 0 ? { color: 'primary', bookmarked: true } : null,
          text(`${sentence(20)} `),
          text(sentence(3), ['strong']),
          text(` ${sentence(6)} `),
          text(sentence(2), ['em']),
          text('을 '),
          text(sentence(2), ['link', { href: 'https://example.com/page', title: null }]),
          text(` ${sentence(5)} `),
          text(sentence(2), ['highlight', { color: '#FFF0A6' }]),
          ...(i === 3 ? [node('annotation', { id, label: 1 })] : []),
          proseSchema.node('hard_break'),
          text(`${sentence(25)}.`),
        ),
      );
    }
    blocks.push(node('bullet_list', { tight: true }, [item(paragraph(null, text(sentence(8)))), item(paragraph(null, text(sentence(8))), node('bullet_list', { tight: true }, [item(paragraph(null, text(sentence(6))))]))]));
    blocks.push(node('blockquote', null, [paragraph(null, text(sentence(30)))]));
    if (section % 5 === 0) {
      const cell = (type) => node(type, null, [paragraph(null, text(sentence(3)))]);
      const row = (type) => node('table_row', null, [cell(type), cell(type), cell(type)]);
      blocks.push(node('table', null, [row('table_header'), row('table_cell'), row('table_cell')]));
      blocks.push(node('code_block', { params: 'txt' }, [text(`${sentence(10)}\n${sentence(10)}`)]));
    }
    // Measure each section once, as written on its own.
    size += Buffer.byteLength(markdown.exportManuscript(node('doc', null, blocks.slice(start))), 'utf8') + 2;
  }
  return node('doc', { template: null, annotations }, blocks);
}

/** One paragraph of `lines` hard-broken lines, with one italic word per line when `italic`. */
function brokenParagraph(lines, italic) {
  const content = [];
  for (let i = 0; i < lines; i++) {
    if (i > 0) content.push(proseSchema.node('hard_break'));
    content.push(text(`${sentence(12)} `), italic ? text(nextWord(), ['em']) : text(nextWord()), text(` ${sentence(6)}`));
  }
  return node('doc', null, [paragraph(null, ...content)]);
}

// A full collection before each timed run, so that no run pays for the garbage the one before it left.
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc');

/**
 * Times of `runs` (named functions) in milliseconds, by the wall clock and by the process's CPU time (all its
 * threads, so the collector's helpers count): the rounds alternate between them, so that a busy machine slows
 * all of them alike, and the fastest round of each counts, for each clock on its own. Each run starts on a
 * collected heap.
 */
function fastest(runs, rounds = 9) {
  for (const run of Object.values(runs)) run();
  const wall = Object.fromEntries(Object.keys(runs).map((name) => [name, Infinity]));
  const cpu = { ...wall };
  for (let i = 0; i < rounds; i++) {
    for (const [name, run] of Object.entries(runs)) {
      collect();
      const cpuStart = process.cpuUsage();
      const start = performance.now();
      run();
      const elapsed = performance.now() - start;
      const used = process.cpuUsage(cpuStart);
      wall[name] = Math.min(wall[name], elapsed);
      cpu[name] = Math.min(cpu[name], (used.user + used.system) / 1000);
    }
  }
  return { wall, cpu };
}

const doc = manuscript(5);
const body = markdown.exportManuscript(doc);
const megabytes = Buffer.byteLength(body, 'utf8') / 1e6;
const plain = markdownIt('default', { html: false });
const fellBack = markdown.importManuscript(body).doc.content[0].type === 'preserved_source';

const mixed = fastest({
  parse: () => plain.parse(body, {}),
  write: () => markdown.exportManuscript(doc),
  read: () => markdown.importManuscript(body),
});
const rate = (ms) => (megabytes / (ms / 1000)).toFixed(1);
const mixedLine = (label, name) =>
  `${label}${rate(mixed.wall[name])} MB/s  ratio ${(mixed.wall.parse / mixed.wall[name]).toFixed(2)} wall, ${(mixed.cpu.parse / mixed.cpu[name]).toFixed(2)} CPU (at least 1 wanted)`;

console.log(`mixed manuscript: ${megabytes.toFixed(2)} MB body, ${doc.childCount} blocks${fellBack ? ' (READ FELL BACK)' : ''}`);
console.log(`markdown-it parse (baseline): ${rate(mixed.wall.parse)} MB/s`);
console.log(mixedLine('write (exportManuscript):     ', 'write'));
console.log(mixedLine('read (importManuscript):      ', 'read'));

const lines = 8000;
const withItalic = brokenParagraph(lines, true);
const without = brokenParagraph(lines, false);
const broken = fastest(
  {
    italic: () => markdown.exportManuscript(withItalic),
    plain: () => markdown.exportManuscript(without),
  },
  31,
);
const italicBody = markdown.exportManuscript(withItalic);
console.log(
  `paragraph of ${lines} lines (${(italicBody.length / 1e6).toFixed(2)} MB): with an italic word per line ${broken.wall.italic.toFixed(0)} ms, ` +
    `without ${broken.wall.plain.toFixed(0)} ms, ratio ${(broken.wall.italic / broken.wall.plain).toFixed(2)} wall, ` +
    `${(broken.cpu.italic / broken.cpu.plain).toFixed(2)} CPU (at most 2 wanted)`,
);
await server.close();
