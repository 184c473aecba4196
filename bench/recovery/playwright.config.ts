import { defineConfig } from '@playwright/test';

// The recovery benchmark drives the real program (the test build under WebKitWebDriver) through the harness of
// the real-program tests; one run, its figures printed to standard output.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.bench.ts',
  outputDir: '../../build/bench-recovery-results',
  timeout: 6 * 60 * 60_000,
  workers: 1,
  reporter: [['list']],
});
