import { defineConfig } from '@playwright/test';
import { APP_ORIGIN, HARNESS_ORIGIN, PORTS } from './origins';

const vite = 'node ../mobile/node_modules/vite/bin/vite.js';

// Debian's Chromium only: a downloaded browser can neither be fetched nor trusted here.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.e2e.ts',
  outputDir: '../build/e2e-results',
  timeout: 60_000,
  workers: 2,
  reporter: [['list'], ['junit', { outputFile: '../build/reports/playwright.xml' }]],
  use: {
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ],
    },
  },
  webServer: [
    {
      // The product bundle, as the shell embeds it.
      command: `${vite} preview --config ../mobile/vite.config.ts ../mobile --port ${PORTS.app} --strictPort`,
      url: `${APP_ORIGIN}/`,
      reuseExistingServer: false,
    },
    {
      // A bare page over the same sources that exposes the storage services to the tests.
      command: `${vite} build --config harness/vite.config.mjs && ${vite} preview --config harness/vite.config.mjs`,
      url: `${HARNESS_ORIGIN}/`,
      reuseExistingServer: false,
    },
  ],
});
