import { useEffect, useRef } from 'react';
import { verticalPreviewSections, verticalPreviewStyle, VERTICAL_PREVIEW_LABEL } from './verticalPreviewHtml';

// The shell refuses sub-frames in its window, so the page is drawn in a shadow root of its own: the same
// markup and style sheet as the standalone page, kept apart from the application's styles, and no script.
/** The vertical Japanese preview of the blocks; reports the block nearest the reading edge as its anchor. */
export function VerticalPreview({ blocks, height, fontSize, lineHeight, color, background, anchor, onAnchor }: {
  blocks: readonly { id: string; text: string }[];
  height: number;
  fontSize: number;
  lineHeight: number;
  color: string;
  background: string;
  anchor?: string;
  onAnchor?(id: string): void;
}) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = host.current;
    if (element === null) return undefined;
    const root = element.shadowRoot ?? element.attachShadow({ mode: 'open' });
    root.innerHTML = `<style>${verticalPreviewStyle({ color, background, fontSize, lineHeight }).replace('html,body', ':host,main')}</style>`
      + `<main aria-label="${VERTICAL_PREVIEW_LABEL}">${verticalPreviewSections(blocks)}</main>`;
    const main = root.querySelector('main') as HTMLElement;
    const report = () => {
      const edge = main.getBoundingClientRect().right - 24;
      let best: { id: string; distance: number } | undefined;
      for (const section of Array.from(main.querySelectorAll('section'))) {
        const box = section.getBoundingClientRect();
        const frame = main.getBoundingClientRect();
        if (box.right < frame.left || box.left > frame.right) continue;
        const distance = Math.abs(box.right - edge);
        if (best === undefined || distance < best.distance) best = { id: section.id, distance };
      }
      if (best !== undefined) onAnchor?.(best.id);
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const scrolled = () => {
      clearTimeout(timer);
      timer = setTimeout(report, 100);
    };
    const wheel = (event: WheelEvent) => {
      if (Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
      main.scrollLeft -= event.deltaY;
      event.preventDefault();
    };
    main.addEventListener('scroll', scrolled);
    main.addEventListener('wheel', wheel, { passive: false });
    const frame = requestAnimationFrame(() => {
      const target = anchor === undefined ? null : main.querySelector(`section[id="${CSS.escape(anchor)}"]`);
      if (target !== null) target.scrollIntoView({ block: 'start', inline: 'start' });
      report();
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      main.removeEventListener('scroll', scrolled);
      main.removeEventListener('wheel', wheel);
    };
    // The anchor is applied when the page is drawn, not on every report.
  }, [blocks, color, background, fontSize, lineHeight]);
  return <div ref={host} title={VERTICAL_PREVIEW_LABEL} data-testid="vertical-preview" style={{ width: '100%', height, background }} />;
}
