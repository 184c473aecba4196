/** How long after a composition ended empty its input method may still commit the text: what the window's last save waits at most. */
export const PENDING_COMMIT_LIMIT_MS = 500;

/** What `watchPendingCommit` gives: the wait for owed text, and the way to stop watching. */
export interface PendingCommitWatch {
  /** Resolves once no composition owes its text any more (at once when none does), or `limitMs` after the
   * composition ended. */
  settled(limitMs: number): Promise<void>;
  /** Stops following the field; ends any wait. */
  stop(): void;
}

/**
 * Follows the input method's compositions in `target` to tell when one still owes its text. ibus ends each
 * syllable by taking it out of the field and ending the composition with no text, then commits it a moment
 * later over its own channel; when the window loses focus to close, the page's last save runs in that gap and
 * stores the text without the syllable. Owed: a composition that showed text ended empty (an input method that
 * dropped the text instead, as on Escape, is given up on after the limit). Paid: the text comes
 * in from the composition, a new composition begins, or anything else is typed. The wait ends a task after
 * that, once the editor has read the change from its field.
 */
export function watchPendingCommit(target: EventTarget): PendingCommitWatch {
  let shown = '';
  let owed = false;
  let owedSince = 0;
  let waiters: (() => void)[] = [];
  const pay = () => {
    owed = false;
    for (const wake of waiters.splice(0)) setTimeout(wake, 0);
  };
  const onStart = () => {
    shown = '';
    pay();
  };
  const onEnd = (event: Event) => {
    const ended = (event as CompositionEvent).data;
    if (ended === '' && shown !== '') {
      owed = true;
      owedSince = Date.now();
    } else pay();
    shown = '';
  };
  const onInput = (event: Event) => {
    const input = event as InputEvent;
    if (input.inputType === 'insertCompositionText') {
      if (input.data !== null && input.data !== '') shown = input.data;
    } else if (input.inputType !== 'deleteCompositionText') pay();
  };
  const listeners: [string, (event: Event) => void][] = [['compositionstart', onStart], ['compositionend', onEnd], ['input', onInput]];
  for (const [type, listener] of listeners) target.addEventListener(type, listener);
  return {
    settled(limitMs) {
      const left = owedSince + limitMs - Date.now();
      if (!owed || left <= 0) return Promise.resolve();
      return new Promise<void>((resolve) => {
        const timer = setTimeout(wake, left);
        function wake() {
          clearTimeout(timer);
          waiters = waiters.filter((waiter) => waiter !== wake);
          resolve();
        }
        waiters.push(wake);
      });
    },
    stop() {
      for (const [type, listener] of listeners) target.removeEventListener(type, listener);
      pay();
    },
  };
}
