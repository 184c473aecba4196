// The main screens at the window sizes writers use, from a small laptop to a large display: nothing scrolls
// sideways, nothing runs past the window's right edge, no text is cut off inside its box, and no framed
// label touches its frame.

import {
  type WebDriver, byTestId, delay, expect, launchOnboarded, moveWithin, resizeProgramWindow, seedBook, test, waitFor,
} from './tavrin';

const SIZES = [[800, 600], [1180, 780], [1600, 1000]] as const;

const BODY = Array.from({ length: 12 }, (_, index) =>
  `Chapter line ${index + 1}: the ship came in slowly past the breakwater while the gulls circled over the quay and the harbour master waited.`)
  .join('\n\n');

// What the page shows past its edges or inside too small a box, as "what: detail" lines. A box with its own
// sideways scrolling (a shelf) may hold more than it shows; text cut with an ellipsis is meant to be.
const PROBLEMS = `
  const problems = [];
  const root = document.scrollingElement;
  if (root.scrollWidth > root.clientWidth + 1) problems.push('the page scrolls sideways: ' + root.scrollWidth + ' > ' + root.clientWidth);
  const describe = (element) => {
    const label = element.getAttribute('aria-label') || element.getAttribute('data-testid') || (element.textContent || '').trim().slice(0, 40);
    return element.tagName.toLowerCase() + ' "' + label + '"';
  };
  const shown = (element) => {
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    // Text kept for screen readers only sits in a one-pixel box.
    return style.visibility !== 'hidden' && style.display !== 'none' && Number(style.opacity) > 0 && box.width > 1 && box.height > 1;
  };
  const scrolls = (element) => {
    for (let up = element.parentElement; up; up = up.parentElement) {
      const overflow = getComputedStyle(up).overflowX;
      if (overflow === 'auto' || overflow === 'scroll') return true;
    }
    return false;
  };
  const inside = (element) => {
    for (let up = element; up; up = up.parentElement) {
      if (up.getAttribute('aria-hidden') === 'true' || up.hidden) return false;
    }
    return true;
  };
  for (const element of document.body.querySelectorAll('*')) {
    if (!shown(element) || !inside(element)) continue;
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    if (box.right > innerWidth + 1 && box.left < innerWidth && !scrolls(element) && style.position !== 'fixed') {
      problems.push(describe(element) + ' runs past the right edge: ' + Math.round(box.right) + ' > ' + innerWidth);
    }
    const clips = style.overflowX === 'hidden' || style.overflowX === 'clip';
    if (clips && element.scrollWidth > element.clientWidth + 1 && style.textOverflow !== 'ellipsis' && (element.textContent || '').trim() !== ''
      && element.querySelector('[style*="ellipsis"]') === null) {
      problems.push(describe(element) + ' cuts its content: ' + element.scrollWidth + ' > ' + element.clientWidth);
    }
    // A framed label: its words keep clear of the frame on each side.
    const framed = parseFloat(style.borderLeftWidth) > 0 && parseFloat(style.borderRightWidth) > 0 && style.borderLeftStyle !== 'none';
    if (framed && (element.tagName === 'BUTTON' || element.getAttribute('role') === 'button')) {
      const range = document.createRange();
      range.selectNodeContents(element);
      const text = range.getBoundingClientRect();
      if (text.width > 0 && (element.textContent || '').trim() !== '') {
        const left = text.left - box.left - parseFloat(style.borderLeftWidth);
        const right = box.right - parseFloat(style.borderRightWidth) - text.right;
        if (Math.min(left, right) < 4) problems.push(describe(element) + ' touches its frame: ' + Math.round(left) + ' / ' + Math.round(right));
      }
    }
  }
  return problems;`;

// The screen settled: its fonts in and nothing moving for a moment.
async function settle(driver: WebDriver): Promise<void> {
  await driver.executeAsyncScript('const done = arguments[arguments.length - 1]; document.fonts.ready.then(() => done(), () => done());');
  await delay(800);
}

for (const lang of ['en_US.UTF-8', 'ko_KR.UTF-8']) {
  test(`${lang.slice(0, 2)}: home, book, editor and reading fit the window from 800×600 to 1600×1000`, async ({ world }) => {
    const tavrin = await launchOnboarded(world, { LANG: lang }, undefined, ['reading', 'published', 'publishing', 'storySettings']);
    const { driver } = tavrin;
    await seedBook(driver, { title: 'Harbour of the Long Evening Tides' }, [
      { id: 'doc-1', title: 'Arrival at the harbour in the late evening rain', body: BODY },
      { id: 'doc-2', title: 'Departure', body: 'The ship left at dawn.' },
    ]);
    const screens: [string, string, () => Promise<unknown>][] = [
      ['home', '/library', () => byTestId(driver, 'home-book-card')],
      ['book', '/book/book-1', () => byTestId(driver, 'document-list')],
      ['editor', '/note/doc-1/edit', () => waitFor('the text in the editor', async () =>
        driver.executeScript<boolean>(`return document.querySelector('.ProseMirror')?.textContent.includes('Chapter line 1:') === true;`))],
      ['reading', '/note/doc-1', () => waitFor('the reading view', async () =>
        driver.executeScript<boolean>(`return document.body.innerText.includes('Chapter line 12');`))],
    ];
    const found: string[] = [];
    for (const [width, height] of SIZES) {
      await resizeProgramWindow(tavrin, width, height);
      for (const [name, path, shown] of screens) {
        await moveWithin(driver, path);
        await shown();
        await settle(driver);
        await world.keepScreen(tavrin);
        for (const problem of await driver.executeScript<string[]>(PROBLEMS)) found.push(`${width}×${height} ${name}: ${problem}`);
      }
    }
    expect(found).toEqual([]);
    await tavrin.quit();
  });
}
