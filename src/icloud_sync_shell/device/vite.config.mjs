import { fileURLToPath } from 'node:url';

// The device page over the app's own sync, content, identity and database modules; the backend address
// comes from the build's environment, the output directory from the build.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('.'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: { alias: { '@': here('../../../mobile/src') } },
  build: { target: 'es2022' },
  worker: { format: 'es' },
  logLevel: 'warn',
};
