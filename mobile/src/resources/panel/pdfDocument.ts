import { getDocument, GlobalWorkerOptions, type PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';

// The legacy build runs on the shell's web engine as well as on current browsers; its worker is one of
// the app's own files, which the page's policy allows.
GlobalWorkerOptions.workerSrc = workerUrl;

/** Bounds of one rendering, so a large page on a dense screen cannot claim an unbounded canvas. */
const MAX_SCALE = 4;
const MAX_PIXELS = 16_777_216;

/** A page's size in points. */
export interface PdfPageSize {
  readonly width: number;
  readonly height: number;
}

/** A rendering in progress; `cancel` stops it and its promise then rejects. */
export interface PdfRendering {
  readonly promise: Promise<void>;
  cancel(): void;
}

/** An opened document: its page sizes, page drawing, and release. */
export interface PdfDocument {
  readonly pages: readonly PdfPageSize[];
  render(index: number, canvas: HTMLCanvasElement, cssWidth: number): PdfRendering;
  destroy(): void;
}

/** Opens the PDF at `url` (an object address of its bytes); rejects when it is not a readable PDF. */
export async function openPdf(url: string): Promise<PdfDocument> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`PDF unavailable (${response.status})`);
  const data = new Uint8Array(await response.arrayBuffer());
  // This reader compiles nothing at run time (no eval), so the page's script policy needs no loosening.
  const task = getDocument({ data });
  try {
    const document = await task.promise;
    const pages: PDFPageProxy[] = [];
    for (let number = 1; number <= document.numPages; number += 1) pages.push(await document.getPage(number));
    return {
      pages: pages.map((page) => {
        const { width, height } = page.getViewport({ scale: 1 });
        return { width, height };
      }),
      render(index, canvas, cssWidth) {
        const page = pages[index];
        const base = page.getViewport({ scale: 1 });
        const wanted = Math.min((cssWidth / base.width) * window.devicePixelRatio, MAX_SCALE);
        const scale = Math.min(wanted, Math.sqrt(MAX_PIXELS / (base.width * base.height)));
        const viewport = page.getViewport({ scale: Math.max(scale, 0.1) });
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        const task = page.render({ canvas, viewport });
        return { promise: task.promise, cancel: () => task.cancel() };
      },
      destroy() {
        void task.destroy();
      },
    };
  } catch (error) {
    void task.destroy();
    throw error;
  }
}
