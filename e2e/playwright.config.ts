import { defineConfig } from '@playwright/test';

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
  webServer: {
    command: 'node ../mobile/node_modules/vite/bin/vite.js preview --config ../mobile/vite.config.ts ../mobile --port 4173 --strictPort',
    url: 'http://127.0.0.1:4173/',
    reuseExistingServer: false,
  },
});
