// Throughput of the body writer and reader on a 100,000-word manuscript, next to plain markdown-it
// parsing the same body in the same run. Run from anywhere: node bench/markdown/run.mjs
// (needs `npm ci` in mobile/ first). Prints MB/s and the ratio to the baseline.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const mobile = fileURLToPath(new URL('../../mobile/', import.meta.url));
const require = createRequire(`${mobile}package.json`);
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);

const server = await createServer({ root: mobile, configFile: `${mobile}vite.config.ts`, logLevel: 'error', server: { middlewareMode: true, hmr: false } });
const markdown = await server.ssrLoadModule('/src/editor/markdown/index.ts');
const { proseSchema } = await server.ssrLoadModule('/src/editor/prose/schema.ts');
const markdownIt = (await import(pathToFileURL(require.resolve('markdown-it')).href)).default;

// A manuscript of 100,000 words: headings, decorated paragraphs with marks, lists, quotes, code and tables.
const words = ['바람이', 'the', 'quiet', '문장은', 'river', 'ran', '길게', 'under', 'stone', '이어졌다', 'and', 'light'];
let count = 0;
let seed = 7;
const nextWord = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  count += 1;
  return words[seed % words.length];
};
const sentence = (n) => Array.from({ length: n }, nextWord).join(' ');
const text = (value, ...marks) => proseSchema.text(value, marks.map(([name, attrs]) => proseSchema.mark(name, attrs)));
const paragraph = (attrs, ...content) => proseSchema.node('paragraph', attrs, content);
const blocks = [];
for (let section = 0; count < 100_000; section++) {
  blocks.push(proseSchema.node('heading', { level: 2 }, [text(sentence(4))]));
  for (let i = 0; i < 6; i++) {
    blocks.push(
      paragraph(
        i === 0 ? { color: 'primary', bookmarked: true } : null,
        text(`${sentence(20)} `),
        text(sentence(3), ['strong']),
        text(` ${sentence(15)} `),
        text(sentence(2), ['highlight', { color: '#FFF0A6' }]),
        proseSchema.node('hard_break'),
        text(`${sentence(25)}.`),
      ),
    );
  }
  const item = () => proseSchema.node('list_item', null, [paragraph(null, text(sentence(8)))]);
  blocks.push(proseSchema.node('bullet_list', { tight: true }, [item(), item(), item()]));
  blocks.push(proseSchema.node('blockquote', null, [paragraph(null, text(sentence(30)))]));
  if (section % 5 === 0) {
    const cell = (type) => proseSchema.node(type, null, [paragraph(null, text(sentence(3)))]);
    const row = (type) => proseSchema.node('table_row', null, [cell(type), cell(type), cell(type)]);
    blocks.push(proseSchema.node('table', null, [row('table_header'), row('table_cell'), row('table_cell')]));
    blocks.push(proseSchema.node('code_block', { params: 'txt' }, [text(`${sentence(10)}\n${sentence(10)}`)]));
  }
}
const doc = proseSchema.node('doc', null, blocks);
const body = markdown.exportManuscript(doc);
const megabytes = Buffer.byteLength(body, 'utf8') / 1e6;
const plain = markdownIt('default', { html: false });

function measure(run) {
  for (let i = 0; i < 2; i++) run();
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return megabytes / (times[2] / 1000);
}

const baseline = measure(() => plain.parse(body, {}));
const write = measure(() => markdown.exportManuscript(doc));
const read = measure(() => markdown.importManuscript(body));
const fellBack = markdown.importManuscript(body).doc.content[0].type === 'preserved_source';

console.log(`manuscript: ${count} words, ${megabytes.toFixed(2)} MB body, ${blocks.length} blocks${fellBack ? ' (READ FELL BACK)' : ''}`);
console.log(`markdown-it parse (baseline): ${baseline.toFixed(1)} MB/s`);
console.log(`write (exportManuscript):     ${write.toFixed(1)} MB/s  ratio ${(write / baseline).toFixed(2)}`);
console.log(`read (importManuscript):      ${read.toFixed(1)} MB/s  ratio ${(read / baseline).toFixed(2)}`);
await server.close();
