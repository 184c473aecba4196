import { fileURLToPath } from 'node:url';

// Builds bare pages that expose the web app's storage and database services to the browser tests. They
// share the application's sources through the "@" alias but never enter the product's bundle.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('.'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: { alias: { '@': here('../../mobile/src') } },
  build: {
    outDir: here('../../build/e2e-harness'),
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions: { input: { index: here('index.html'), database: here('database.html') } },
  },
  worker: { format: 'es' },
  preview: { host: '127.0.0.1', port: 4174, strictPort: true },
  logLevel: 'warn',
};
