/** What the list measures when it settles on an annotation. */
export interface AnnotationLayout {
  contentHeight: number;
  footerHeight: number;
  /** The annotation's offset within the footer; undefined until it is laid out. */
  annotationOffset?: number;
}

/** Where the list should stand to show the annotation, or undefined until the layout is known. */
export function annotationScrollTop({ contentHeight, footerHeight, annotationOffset }: AnnotationLayout): number | undefined {
  if (annotationOffset === undefined || footerHeight <= 0) return undefined;
  return Math.max(0, contentHeight - footerHeight + annotationOffset - 24);
}

export const ANNOTATION_SETTLE_MS = 80;
export const ANNOTATION_TARGET_MS = 1200;

/**
 * Follows an annotation while the list above it is still being laid out: the list jumps to its end,
 * then settles on the annotation 80 ms after the last layout change, until the target expires.
 */
export function createAnnotationChase(list: {
  scrollToEnd(): void;
  scrollTo(top: number): void;
  measure(id: string): AnnotationLayout;
}) {
  let target: string | undefined;
  let settle: ReturnType<typeof setTimeout> | undefined;
  let expiry: ReturnType<typeof setTimeout> | undefined;
  const schedule = () => {
    if (settle !== undefined) clearTimeout(settle);
    settle = setTimeout(() => {
      settle = undefined;
      if (target === undefined) return;
      const top = annotationScrollTop(list.measure(target));
      if (top !== undefined) list.scrollTo(top);
    }, ANNOTATION_SETTLE_MS);
  };
  const forget = () => {
    target = undefined;
    if (settle !== undefined) clearTimeout(settle);
    if (expiry !== undefined) clearTimeout(expiry);
    settle = expiry = undefined;
  };
  return {
    open(id: string) {
      forget();
      target = id;
      list.scrollToEnd();
      schedule();
      expiry = setTimeout(forget, ANNOTATION_TARGET_MS);
    },
    /** A block changed size: wait for the layout to settle again. */
    layout() {
      if (target !== undefined) schedule();
    },
    forget,
    get target() {
      return target;
    },
  };
}
