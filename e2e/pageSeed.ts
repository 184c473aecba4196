import type { Page } from '@playwright/test';

/** Stores these local-storage entries before the page's own scripts run, on the first load of the test only. */
export async function seedOnce(page: Page, entries: Record<string, string>): Promise<void> {
  await page.addInitScript(({ entries }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, { entries: Object.entries(entries) });
}

/** The identity of an onboarded test device. */
export const IDENTITY = { id: 'library-1', status: 'active', displayUid: '12345678' };

/** The local-storage key of a preference. */
export const pref = (key: string) => `tavrin.preferences.${key}`;

/** The guides of the home and book screens, seen so they do not stand over the controls. */
export const LIBRARY_GUIDES = ['home', 'bookForm', 'book', 'storyList', 'bookSettings'];

export interface OnboardedDevice {
  /** Guides already seen. */
  seenGuides?: readonly string[];
  /** The test hook object through which a test reaches the screens' content store. */
  hooks?: boolean;
  /** Further entries. */
  extra?: Record<string, string>;
}

/** An onboarded device, stored before the page's own scripts run on the first load of the test. */
export async function seedOnboardedDevice(page: Page, { seenGuides, hooks = false, extra = {} }: OnboardedDevice = {}): Promise<void> {
  if (hooks) {
    await page.addInitScript(() => {
      Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
    });
  }
  await seedOnce(page, {
    [pref('identity.current')]: JSON.stringify(IDENTITY),
    [pref('library.onboarding-complete')]: 'true',
    ...(seenGuides ? { [pref('guidance.coachmarks.v1')]: JSON.stringify({ completed: seenGuides, suppressed: [] }) } : {}),
    ...extra,
  });
}
