import type { ProsePosition, ScrollAnchor } from './prosePosition';

/** Event that stops a running position restore: the writer navigated inside the document. */
export const PROSE_NAVIGATION_EVENT = 'tavrin-prose-navigation';

function blockRoot(element: HTMLElement): Element | null {
  return element.querySelector('[data-prose-block-root]') ?? element.querySelector('.ProseMirror');
}

function anchorBlock(child: Element): HTMLElement | null {
  if (child instanceof HTMLElement && child.dataset.blockId) return child;
  return child.querySelector<HTMLElement>('[data-block-id]');
}

/** The block at the top edge of `element` and the fraction of its height above that edge; undefined when none. */
export function captureProseScroll(element: HTMLElement): ScrollAnchor | undefined {
  const root = blockRoot(element);
  if (root === null) return undefined;
  const children = Array.from(root.children);
  const top = element.getBoundingClientRect().top;
  let low = 0;
  let high = children.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (children[middle].getBoundingClientRect().bottom > top) high = middle;
    else low = middle + 1;
  }
  if (low >= children.length) return undefined;
  const block = anchorBlock(children[low]);
  if (block === null) return undefined;
  const box = block.getBoundingClientRect();
  if (box.top > top || box.height <= 0) return undefined;
  const id = block.dataset.blockId as string;
  return { id, fraction: Math.min(1, Math.max(-1, (top - box.top) / box.height)) };
}

/** Scrolls `element` so that the anchor's block lies at its top edge as captured; nothing when the block is gone. */
export function restoreProseScroll(element: HTMLElement, anchor: ScrollAnchor): boolean {
  const block = element.querySelector<HTMLElement>(`[data-block-id="${CSS.escape(anchor.id)}"]`);
  if (block === null) return false;
  const box = block.getBoundingClientRect();
  element.scrollTop += box.top + box.height * anchor.fraction - element.getBoundingClientRect().top;
  return true;
}

/**
 * Restores a scroll position now and again whenever the layout can have moved it (sizes, pictures, fonts),
 * until the writer's first interaction in `element` or until the returned function is called.
 */
export function restoreProsePosition(element: HTMLElement, position: ProsePosition): () => void {
  let active = true;
  const apply = () => {
    if (!active) return;
    if (position.atBottom) element.scrollTop = element.scrollHeight;
    else if (!(position.viewport && restoreProseScroll(element, position.viewport))) element.scrollTop = position.scrollTop;
  };
  const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(apply) : null;
  observer?.observe(element);
  const heading = element.querySelector('.tavrin-document-heading');
  if (heading) observer?.observe(heading);
  const root = blockRoot(element);
  if (root) observer?.observe(root);
  const loaded = (event: Event) => {
    if (event.target instanceof HTMLImageElement) apply();
  };
  const interactions = ['pointerdown', 'touchstart', 'wheel', 'keydown', 'input'];
  const stop = () => {
    if (!active) return;
    active = false;
    observer?.disconnect();
    element.removeEventListener('load', loaded, true);
    for (const name of interactions) element.removeEventListener(name, stop, true);
    window.removeEventListener(PROSE_NAVIGATION_EVENT, stop);
  };
  element.addEventListener('load', loaded, true);
  for (const name of interactions) element.addEventListener(name, stop, true);
  window.addEventListener(PROSE_NAVIGATION_EVENT, stop);
  void document.fonts?.ready.then(apply);
  apply();
  return stop;
}
