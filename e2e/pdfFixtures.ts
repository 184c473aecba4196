import { PDFDocument, rgb, StandardFonts } from 'pdf-lib';

/** What a rendered page of `chartPdf` shows: a red block over its top-left quarter. */
export const CHART_RED_SHARE = 0.25;

/**
 * A PDF of `pages` pages of 300 × 200 points, each with a red block over its top-left quarter and a line
 * of text, so a drawn page is told from a blank one by its pixels.
 */
export async function chartPdf(pages = 1): Promise<Buffer> {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= pages; number += 1) {
    const page = document.addPage([300, 200]);
    page.drawRectangle({ x: 0, y: 100, width: 150, height: 100, color: rgb(1, 0, 0) });
    page.drawText(`Harbour chart ${number}`, { x: 160, y: 40, size: 14, font, color: rgb(0, 0, 0) });
  }
  return Buffer.from(await document.save());
}

/**
 * Run in the page: for each drawn PDF page canvas inside the last element matching `selector`, the share
 * of its pixels that are plainly red; null while there is no such element. Self-contained, so a WebDriver
 * script can carry its source.
 */
export function redShares(selector: string): number[] | null {
  const view = [...document.querySelectorAll(selector)].pop();
  if (!view) return null;
  return [...view.querySelectorAll<HTMLCanvasElement>('canvas[data-rendered="true"]')].map((canvas) => {
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let red = 0;
    for (let at = 0; at < data.length; at += 4) if (data[at] > 200 && data[at + 1] < 60 && data[at + 2] < 60) red += 1;
    return Math.round((red / (data.length / 4)) * 100) / 100;
  });
}
