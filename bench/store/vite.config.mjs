import { fileURLToPath } from 'node:url';

// The benchmark page: the app's database modules and SQLite worker, built as the app builds them.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('page'),
  resolve: { alias: { '@': here('../../mobile/src') } },
  build: {
    outDir: here('../../build/bench-store'), emptyOutDir: true, target: 'es2022',
    rollupOptions: { external: ['playwright-core', 'better-sqlite3'] },
  },
  worker: { format: 'es' },
  preview: { host: '127.0.0.1', port: 4175, strictPort: true },
  logLevel: 'warn',
};
