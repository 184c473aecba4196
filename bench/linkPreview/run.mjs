// Speed of reading a fetched page for its link preview, on pages of the full page limit (512,000 bytes) built to
// make a backtracking scanner stall. Each page's parse time is printed beside a baseline measured in the same run:
// one plain linear pass over the same text (reading every code unit once). A ratio that stays flat across the
// pages says the scan is linear; the target is under 50 ms per page on a desktop machine.
// Run from anywhere: node bench/linkPreview/run.mjs (needs `npm ci` in mobile/ first).
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const mobile = fileURLToPath(new URL('../../mobile/', import.meta.url));
const require = createRequire(`${mobile}package.json`);
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);
const server = await createServer({ root: mobile, configFile: `${mobile}vite.config.ts`, logLevel: 'error', server: { middlewareMode: true, hmr: false, ws: false } });
const { parseLinkPreview } = await server.ssrLoadModule('/src/editor/linkPreview/parseLinkPreview.ts');

const LIMIT = 512_000;
const fill = (unit) => unit.repeat(Math.floor(LIMIT / unit.length));
const pages = {
  'ordinary page': `<html><head><title>News</title><meta property="og:title" content="Story">${fill('<p class="x">Calm words &amp; more.</p>\n')}</head></html>`,
  'meta openings': `${fill('<meta ')}>`,
  'unclosed meta': `<meta ${fill('a')}`,
  'attribute names': `<meta ${fill('a-b:c ')}>`,
  'unclosed title': `<title>${fill('&#1')}`,
  'title closers': `<title>x${fill('</title ')}`,
  'entity starts': `<title>${fill('&#x')}</title>`,
};

const best = (run) => {
  let fastest = Infinity;
  for (let i = 0; i < 7; i++) {
    const start = performance.now();
    run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
};

console.log('page                 parse ms  baseline ms  ratio');
let worst = 0;
for (const [name, html] of Object.entries(pages)) {
  const parse = best(() => parseLinkPreview(html, 'https://news.example.com/'));
  const baseline = best(() => {
    let sum = 0;
    for (let i = 0; i < html.length; i++) sum = (sum + html.charCodeAt(i)) | 0;
    return sum;
  });
  worst = Math.max(worst, parse);
  console.log(`${name.padEnd(20)} ${parse.toFixed(2).padStart(8)}  ${baseline.toFixed(2).padStart(11)}  ${(parse / Math.max(baseline, 0.01)).toFixed(1).padStart(5)}`);
}
console.log(`slowest page: ${worst.toFixed(2)} ms (target under 50 ms), ${(worst / 50).toFixed(2)} of the target`);
await server.close();
