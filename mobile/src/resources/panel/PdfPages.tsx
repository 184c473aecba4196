import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useThemeColors } from '@/kit/useThemeColors';
import type { PdfDocument, PdfPageSize } from './pdfDocument';

/** Props of `PdfPages`. */
export interface PdfPagesProps {
  /** Object address of the PDF's bytes. */
  url: string;
  title: string;
  /** Fill the panel, else a card of `cardHeight`. */
  fill: boolean;
  cardHeight: number;
  onFail: (error: unknown) => void;
}

/**
 * A PDF's pages drawn into canvases in a scroll view. The reader is loaded on first use, pages are drawn
 * once they come near the view, and the document is released when the address changes or the view goes.
 */
export function PdfPages({ url, title, fill, cardHeight, onFail }: PdfPagesProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [pdf, setPdf] = useState<PdfDocument>();
  const [view, setView] = useState<HTMLDivElement | null>(null);
  const failRef = useRef(onFail);
  failRef.current = onFail;

  useEffect(() => {
    let live = true;
    let opened: PdfDocument | undefined;
    import('./pdfDocument').then((reader) => reader.openPdf(url)).then(
      (document) => {
        if (live) {
          opened = document;
          setPdf(document);
        } else document.destroy();
      },
      (error: unknown) => live && failRef.current(error),
    );
    return () => {
      live = false;
      opened?.destroy();
      setPdf(undefined);
    };
  }, [url]);

  return (
    <div ref={setView} role="document" aria-label={title} aria-busy={pdf === undefined} data-testid="resource-pdf"
      style={{
        overflowY: 'auto', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 8, padding: 8, boxSizing: 'border-box',
        width: '100%', background: colors.surfaceVariant, ...(fill ? { flex: 1, minHeight: 0 } : { height: cardHeight }),
      }}>
      {pdf === undefined ? <div role="progressbar" aria-busy="true" aria-label={t('reading.loading')} style={{ flex: 1 }} /> : null}
      {pdf !== undefined && view !== null
        ? pdf.pages.map((size, index) => (
          <PdfPage key={index} pdf={pdf} index={index} size={size} view={view} onFail={failRef.current} />
        ))
        : null}
    </div>
  );
}

interface PdfPageProps {
  pdf: PdfDocument;
  index: number;
  size: PdfPageSize;
  view: HTMLElement;
  onFail: (error: unknown) => void;
}

function PdfPage({ pdf, index, size, view, onFail }: PdfPageProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = canvasRef.current;
    if (canvas === null) return undefined;
    let rendering: ReturnType<PdfDocument['render']> | undefined;
    let live = true;
    // A screen ahead and behind, so scrolling rarely meets a blank page.
    const observer = new IntersectionObserver((entries) => {
      if (rendering !== undefined || !entries.some((entry) => entry.isIntersecting)) return;
      observer.disconnect();
      rendering = pdf.render(index, canvas, canvas.clientWidth);
      rendering.promise.then(
        () => { if (live) canvas.dataset.rendered = 'true'; },
        // Only the clean-up cancels, so a rejection while live is a page that cannot be drawn.
        (error: unknown) => { if (live) onFail(error); },
      );
    }, { root: view, rootMargin: '100% 0px' });
    observer.observe(canvas);
    return () => {
      live = false;
      observer.disconnect();
      rendering?.cancel();
    };
  }, [pdf, index, view, onFail]);
  return (
    <canvas ref={canvasRef} data-testid="resource-pdf-page"
      style={{ display: 'block', width: '100%', maxWidth: size.width * 2, aspectRatio: `${size.width} / ${size.height}`, background: '#fff', flexShrink: 0 }} />
  );
}
