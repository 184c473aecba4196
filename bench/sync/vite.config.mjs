import { fileURLToPath } from 'node:url';

// The sync benchmark page over the app's database, content, sync and CloudKit modules; the output
// directory comes from the build.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('page'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: { alias: { '@': here('../../mobile/src') } },
  build: { target: 'es2022' },
  worker: { format: 'es' },
  logLevel: 'warn',
};
