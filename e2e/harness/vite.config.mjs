import { fileURLToPath } from 'node:url';

// Builds a bare page that exposes the web app's storage services to the browser tests. It shares the
// application's sources through the "@" alias but never enters the product's bundle.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('.'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: { alias: { '@': here('../../mobile/src') } },
  build: { outDir: here('../../build/e2e-harness'), emptyOutDir: true, target: 'es2022' },
  preview: { host: '127.0.0.1', port: 4174, strictPort: true },
  logLevel: 'warn',
};
