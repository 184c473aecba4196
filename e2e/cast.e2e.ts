import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinCastHarness } from './harness/cast';

declare global {
  interface Window {
    tavrinCast: TavrinCastHarness;
  }
}

const body = (page: Page) => page.evaluate(() => window.tavrinCast.body());

test('connecting two characters as rivals, a rename follows into the relation, and one undo restores both', async ({ page }, testInfo) => {
  await page.goto(`${HARNESS_ORIGIN}/cast.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();

  await page.getByRole('button', { name: 'Map', exact: true }).click();
  await page.getByRole('button', { name: 'Mira', exact: true }).click();
  const panel = page.getByRole('region', { name: 'Mira' });
  await panel.getByRole('button', { name: 'Connect Tomas' }).click();
  const sheet = page.getByRole('dialog', { name: 'Connect' });
  await expect(sheet.getByText('Mira → Tomas')).toBeVisible();
  await sheet.getByRole('button', { name: 'Rivals' }).click();
  await expect(sheet.getByRole('textbox')).toHaveValue('Rivals');
  await sheet.getByRole('button', { name: 'Save' }).click();
  await expect(sheet).toHaveCount(0);
  // A preset label with no style chosen stores no style entry.
  expect(await body(page)).toContain('- 관계: Tomas — Rivals\n');
  expect(await body(page)).toMatch(/- 관계스타일: \n/);
  await expect(panel.getByText('Mira ↔ Tomas')).toBeVisible();
  await expect(panel.getByRole('button', { name: 'Rivals', exact: true })).toBeVisible();
  await expect(page.locator('.cards-graph-edge[aria-label="Rivals"]')).toHaveCount(1);
  await page.screenshot({ path: testInfo.outputPath('cast-map.png') });

  // Retyping Tomas's name letter by letter carries Mira's relation line along with it.
  await page.getByRole('button', { name: 'Cards', exact: true }).click();
  const name = page.locator('article[data-card-id="tomas"] input[aria-label="Name"]');
  await name.fill('');
  await name.pressSequentially('Tobias');
  const relations = page.locator('article[data-card-id="mira"]').getByLabel('Relationships');
  await expect(relations).toHaveValue('Tobias — Rivals');
  await page.getByRole('button', { name: 'Map', exact: true }).click();
  expect(await body(page)).toContain('## Tobias\n');
  expect(await body(page)).toContain('- 관계: Tobias — Rivals\n');

  await page.getByRole('button', { name: 'Undo (2)' }).click();
  await expect(page.getByRole('button', { name: 'Undo (1)' })).toBeVisible();
  expect(await body(page)).toContain('## Tomas\n');
  expect(await body(page)).toContain('- 관계: Tomas — Rivals\n');
  await page.getByRole('button', { name: 'Cards', exact: true }).click();
  await expect(name).toHaveValue('Tomas');
  await expect(relations).toHaveValue('Tomas — Rivals');
  await page.screenshot({ path: testInfo.outputPath('cast-cards.png') });

  // Outside the shell the poster is downloaded: a PNG of 1920 × 1880 named after the title.
  await page.getByRole('button', { name: 'Map', exact: true }).click();
  const download = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Save image' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe('Harbour cast.png');
  const png = readFileSync(await file.path());
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([1920, 1880]);
});

test('on the map, a handle dragged onto another character opens the relation, and a character dragged off the canvas stays on it', async ({ page }) => {
  await page.goto(`${HARNESS_ORIGIN}/cast.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.getByRole('button', { name: 'Map', exact: true }).click();
  const centre = async (name: string) => {
    const box = (await page.getByRole('button', { name, exact: true }).boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, radius: box.width / 2 };
  };

  const mira = await centre('Mira');
  const tomas = await centre('Tomas');
  await page.mouse.move(mira.x + 0.76 * mira.radius, mira.y - 0.76 * mira.radius);
  await page.mouse.down();
  await page.mouse.move(tomas.x + 10, tomas.y + 10, { steps: 8 });
  await page.mouse.up();
  const sheet = page.getByRole('dialog', { name: 'Connect' });
  await expect(sheet.getByText('Mira → Tomas')).toBeVisible();
  await sheet.getByRole('button', { name: 'Family' }).click();
  await sheet.getByRole('button', { name: 'Brand', exact: true }).click();
  await sheet.getByRole('button', { name: 'Save' }).click();
  // A colour chosen by hand stores a style for the target's name.
  expect(await body(page)).toContain('- 관계스타일: Tomas|brand|solid|none\n');

  await page.mouse.move(tomas.x, tomas.y);
  await page.mouse.down();
  await page.mouse.move(tomas.x + 3000, tomas.y + 3000, { steps: 10 });
  await page.mouse.up();
  const width = await page.locator('.cards-graph-canvas').evaluate((element) => element.clientWidth);
  // Radius 40 on a canvas of 600 px or more: the node and its name keep to the canvas.
  const x = (4 / 3 - 52 / width).toFixed(5);
  const y = (4 / 3 - 80 / 600).toFixed(5);
  await expect.poll(() => body(page)).toContain(`- 위치: ${x},${y}\n`);

  // Control-Z on the map undoes the move; typed into the search field it is left to the field.
  await page.getByRole('searchbox', { name: 'Search by name' }).press('Control+z');
  expect(await body(page)).toContain('- 위치: ');
  await page.locator('.cards-hint').click();
  await page.keyboard.press('Control+z');
  await expect.poll(() => body(page)).not.toContain('- 위치: ');
  expect(await body(page)).toContain('- 관계스타일: Tomas|brand|solid|none\n');
});
