import { fileURLToPath } from 'node:url';

// Builds bare pages for the browser tests: index.html exposes the web app's storage services, kit.html
// shows the interface kit, database.html the database services, content.html the content store,
// saving.html the editor's saving, editor.html the note editor route, tools.html the editor surface with its
// own tools, account.html the account sign-in, cast.html the cast view as its writing session edits it, images.html the image preparation and resourceFiles.html the resource catalogue's files. They share the application's sources (and its packages)
// through aliases but never enter the product's bundle.
const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default {
  root: here('.'),
  envPrefix: 'EXPO_PUBLIC_',
  resolve: {
    alias: [
      { find: '@', replacement: here('../../mobile/src') },
      { find: /^(react|react-dom|react-i18next|react-router|prosemirror-view|@tanstack\/react-query)(\/.*)?$/, replacement: `${here('../../mobile/node_modules')}/$1$2` },
    ],
  },
  build: {
    outDir: here('../../build/e2e-harness'),
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions: {
      input: {
        main: here('index.html'), kit: here('kit.html'), database: here('database.html'), content: here('content.html'),
        saving: here('saving.html'), editor: here('editor.html'), tools: here('tools.html'), account: here('account.html'),
        cast: here('cast.html'), images: here('images.html'), resourceFiles: here('resourceFiles.html'),
      },
      // The icon package marks its modules for server components; that means nothing in a browser bundle.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  worker: { format: 'es' },
  preview: { host: '127.0.0.1', port: Number(process.env.TAVRIN_E2E_HARNESS_PORT ?? 4174), strictPort: true },
  logLevel: 'warn',
};
