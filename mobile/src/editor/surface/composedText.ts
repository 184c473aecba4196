import { type ChangeEvent, type CompositionEvent, useRef } from 'react';

/**
 * Handlers of a text field that shows every change at once but reports its text only outside an input
 * method's composition, and the composed text once the composition ends.
 */
export function useComposedText(show: (text: string) => void, report: (text: string) => void) {
  const composing = useRef(false);
  return {
    onCompositionStart: () => {
      composing.current = true;
    },
    onCompositionEnd: (event: CompositionEvent<HTMLInputElement>) => {
      composing.current = false;
      report(event.currentTarget.value);
    },
    onChange: (event: ChangeEvent<HTMLInputElement>) => {
      show(event.target.value);
      if (!composing.current) report(event.target.value);
    },
  };
}
