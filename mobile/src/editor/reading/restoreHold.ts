export const RESTORE_HOLD_MS = 1800;
export const RESTORE_SETTLE_MS = 100;

/**
 * Holds a restored reading position for a while: the list jumps to the block at once, and whenever that block is
 * measured again (its images and fonts arriving) it goes back to it 100 ms after the last measure, so the
 * remembered fraction of the block is kept. The hold, and the list's target with it, ends after 1800 ms or when
 * the reader takes over.
 */
export function createRestoreHold(list: {
  /** Scrolls to the block; while held, `target.inset` says how far into it. */
  scrollTo(index: number): void;
  /** Drops the list's scroll target and any pending retry. */
  release(): void;
}) {
  let target: { index: number; inset: number } | undefined;
  let settle: ReturnType<typeof setTimeout> | undefined;
  let expiry: ReturnType<typeof setTimeout> | undefined;
  const forget = () => {
    target = undefined;
    if (settle !== undefined) clearTimeout(settle);
    if (expiry !== undefined) clearTimeout(expiry);
    settle = expiry = undefined;
    list.release();
  };
  return {
    restore(index: number, inset: number) {
      forget();
      target = { index, inset };
      list.scrollTo(index);
      expiry = setTimeout(forget, RESTORE_HOLD_MS);
    },
    /** A row was measured: when it is the held one, go back to it once the measures stop. */
    measured(index: number) {
      if (target === undefined || target.index !== index) return;
      if (settle !== undefined) clearTimeout(settle);
      settle = setTimeout(() => {
        settle = undefined;
        if (target !== undefined) list.scrollTo(target.index);
      }, RESTORE_SETTLE_MS);
    },
    forget,
    get target() {
      return target;
    },
  };
}
