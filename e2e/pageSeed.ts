import type { Page } from '@playwright/test';

/** Stores these local-storage entries before the page's own scripts run, on the first load of the test only. */
export async function seedOnce(page: Page, entries: Record<string, string>): Promise<void> {
  await page.addInitScript(({ entries }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, { entries: Object.entries(entries) });
}
