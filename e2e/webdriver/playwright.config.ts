import { defineConfig } from '@playwright/test';

// Real-program tests: the test build under WebKitWebDriver, each test on a desktop, backend stand-in
// and profile of its own, so they run side by side. They are few and about whole paths a writer takes.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.wd.ts',
  outputDir: '../../build/webdriver-results',
  globalSetup: './fresh-output.ts',
  timeout: 180_000,
  fullyParallel: true,
  workers: Number(process.env.TAVRIN_WD_WORKERS ?? 3),
  reporter: [['list'], ['junit', { outputFile: '../../build/reports/webdriver.xml' }]],
});
