import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

/** The element and React root a component test renders into. */
export interface TestRoot {
  host: HTMLDivElement;
  root: Root;
}

/**
 * Gives every test of the calling file a fresh element in the document with a React root, unmounted and removed
 * after the test. Read the fields inside tests: they are replaced before each one.
 */
export function useTestRoot(): TestRoot {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  const current = {} as TestRoot;
  beforeEach(() => {
    current.host = document.body.appendChild(document.createElement('div'));
    current.root = createRoot(current.host);
  });
  afterEach(async () => {
    await act(async () => current.root.unmount());
    current.host.remove();
  });
  return current;
}
