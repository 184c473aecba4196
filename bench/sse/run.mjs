// Speed of the provider stream reader on bodies of 8 MB that arrive in 16 kB pieces, the relay's largest answer.
// Each body's reading time is printed beside a baseline measured in the same run: decoding the same pieces as
// UTF-8 and reading every character once. A ratio that stays flat across the bodies says the reader is linear in
// what it receives; a reader that searched its whole buffer for each piece would be hundreds of times slower on
// the long events. Run from anywhere: node bench/sse/run.mjs (needs `npm ci` in mobile/ first).
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const mobile = fileURLToPath(new URL('../../mobile/', import.meta.url));
const require = createRequire(`${mobile}package.json`);
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);
const server = await createServer({ root: mobile, configFile: `${mobile}vite.config.ts`, logLevel: 'error', server: { middlewareMode: true, hmr: false, ws: false } });
const { parseSse, MAX_SSE_EVENT_LENGTH } = await server.ssrLoadModule('/src/ai/parseSse.ts');

const TOTAL = 8_000_000;
const PIECE = 16_384;
const encoder = new TextEncoder();
const repeatTo = (unit, length) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length);
const bodies = {
  'small events': repeatTo('data: {"choices":[{"delta":{"content":"word "}}]}\n\n', TOTAL),
  'events at the limit': repeatTo(`data: "${'x'.repeat(MAX_SSE_EVENT_LENGTH - 8)}"\r\n\r\n`, TOTAL),
  'one event, no end': `data: "${'y'.repeat(TOTAL)}`,
  'line breaks, no blank': repeatTo('data: 1\r\n', TOTAL),
};

const piecesOf = (text) => {
  const bytes = encoder.encode(text);
  const pieces = [];
  for (let at = 0; at < bytes.length; at += PIECE) pieces.push(bytes.subarray(at, at + PIECE));
  return pieces;
};
const responseOf = (pieces) => {
  let next = 0;
  return new Response(new ReadableStream({ pull(controller) { if (next < pieces.length) controller.enqueue(pieces[next++]); else controller.close(); } }));
};
const read = async (pieces) => {
  try {
    for await (const value of parseSse(responseOf(pieces))) void value;
  } catch {
    // The bodies past the limit end in the reader's refusal; the time to it is what is measured.
  }
};
const baseline = async (pieces) => {
  const decoder = new TextDecoder();
  let sum = 0;
  for (const piece of pieces) {
    const text = decoder.decode(piece, { stream: true });
    for (let i = 0; i < text.length; i++) sum = (sum + text.charCodeAt(i)) | 0;
  }
  return sum;
};
const best = async (run) => {
  let fastest = Infinity;
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    await run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
};

console.log('body                   read ms  baseline ms  ratio');
for (const [name, text] of Object.entries(bodies)) {
  const pieces = piecesOf(text);
  const reading = await best(() => read(pieces));
  const plain = await best(() => baseline(pieces));
  console.log(`${name.padEnd(21)} ${reading.toFixed(1).padStart(8)}  ${plain.toFixed(1).padStart(11)}  ${(reading / Math.max(plain, 0.01)).toFixed(1).padStart(5)}`);
}
await server.close();
