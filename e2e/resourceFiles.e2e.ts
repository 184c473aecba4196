import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinResourceFilesHarness } from './harness/resourceFiles';

declare global {
  interface Window {
    tavrinResourceFiles: TavrinResourceFilesHarness;
  }
}

const FILE_LIMIT = 26_214_400;

async function openHarness(page: Page): Promise<Page> {
  await page.goto(`${HARNESS_ORIGIN}/resourceFiles.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  return page;
}

// Starts `run` in the page, answers the file chooser it opens with `files`, and gives what `run` answered.
async function choosing<T>(page: Page, run: () => Promise<T>, files: Parameters<import('@playwright/test').FileChooser['setFiles']>[0]) {
  const chooser = page.waitForEvent('filechooser');
  const result = page.evaluate(run);
  // A refusal may come before the chooser is answered; the caller still gets it from `result`.
  result.catch(() => undefined);
  await (await chooser).setFiles(files);
  return result;
}

test('a file picked outside the shell keeps its own type, is kept in the browser and read back after a reload, and previews with its type', async ({ page }) => {
  await openHarness(page);
  const picked = await choosing(page, () => window.tavrinResourceFiles.pickResourceFile(),
    { name: 'Notes 한글.md', mimeType: '', buffer: Buffer.from('# Atlas\nnorth → south') });
  expect(picked).toEqual({ location: expect.stringMatching(/^browser:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/), name: 'Notes 한글.md', mimeType: 'text/markdown' });

  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  const location = picked!.location;
  expect(await page.evaluate((at) => window.tavrinResourceFiles.readText(at), location)).toBe('# Atlas\nnorth → south');
  expect(await page.evaluate((at) => window.tavrinResourceFiles.previewText(at, 'text/plain'), location))
    .toEqual({ type: 'text/plain', text: '# Atlas\nnorth → south' });
  await expect(page.evaluate(() => window.tavrinResourceFiles.readText('browser:00000000-0000-4000-8000-000000000000'))).rejects.toThrow('File missing');
});

test('a picked file of exactly 25 MiB is kept and one byte more is refused', async ({ page }) => {
  const folder = mkdtempSync(join(tmpdir(), 'tavrin-resources-'));
  try {
    const exact = join(folder, 'exact.pdf');
    const over = join(folder, 'over.pdf');
    writeFileSync(exact, Buffer.alloc(FILE_LIMIT, 1));
    writeFileSync(over, Buffer.alloc(FILE_LIMIT + 1, 1));
    await openHarness(page);

    const kept = await choosing(page, () => window.tavrinResourceFiles.pickResourceFile(), exact);
    expect(kept).toMatchObject({ name: 'exact.pdf', mimeType: 'application/pdf' });
    expect(await page.evaluate((at) => window.tavrinResourceFiles.readSize(at), kept!.location)).toBe(FILE_LIMIT);
    await expect(choosing(page, () => window.tavrinResourceFiles.pickResourceFile(), over)).rejects.toThrow('File too large');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the catalogue is saved as a download and a chosen catalogue file is read as text', async ({ page }) => {
  await openHarness(page);
  const text = '{\n  "version": 1,\n  "resources": []\n}';
  const download = page.waitForEvent('download');
  await page.evaluate((catalogue) => window.tavrinResourceFiles.exportResourceCatalog(catalogue), text);
  const saved = await download;
  expect(saved.suggestedFilename()).toBe('tavrin-resources.json');
  const path = await saved.path();
  expect(readFileSync(path, 'utf8')).toBe(text);

  expect(await choosing(page, () => window.tavrinResourceFiles.pickCatalogFile(), { name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(text) }))
    .toBe(text);
});
