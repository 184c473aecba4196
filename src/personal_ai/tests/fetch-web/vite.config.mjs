import { fileURLToPath } from 'node:url';

// The check page over the app's own personal AI modules; the output directory comes from the build.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('.'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: { alias: { '@': here('../../../../mobile/src') } },
  build: { target: 'es2022' },
  logLevel: 'warn',
};
