import { defineConfig } from '@playwright/test';

// The library benchmark drives the real program (the test build under WebKitWebDriver) through the
// harness of the real-program tests; one run, its figures printed to standard output.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.bench.ts',
  outputDir: '../../build/bench-library-results',
  timeout: 12 * 3_600_000,
  workers: 1,
  reporter: [['list']],
});
