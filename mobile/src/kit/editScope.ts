/** A text input the edit scope can focus and ask to undo or redo. */
export interface EditTarget {
  focus(): void;
  undo?(): void;
  redo?(): void;
}

/** The active target as captured for a later `restore`. */
export interface EditCapture {
  target: string;
  intent: number;
  owner: symbol;
  registration: number;
}

/** Coordinates focus between the text inputs of one screen. */
export interface EditScope {
  register(id: string, target: EditTarget): () => void;
  focus(id: string): void;
  blur(id: string): void;
  cancelIntent(): void;
  composition(id: string, on: boolean): void;
  captureIntent(): () => boolean;
  capture(): EditCapture | null;
  restore(captured: EditCapture | null): boolean;
  history(kind: 'undo' | 'redo'): boolean;
  /** A target is active or composing. */
  interacting(): boolean;
  subscribe(listener: () => void): () => void;
}

/**
 * Makes an edit scope. Every focus change, registration change or explicit cancel bumps the intent
 * counter, which makes earlier captures stale: a restore then refuses instead of stealing focus.
 */
export function createEditScope(): EditScope {
  const targets = new Map<string, { target: EditTarget; registration: number }>();
  const composing = new Set<string>();
  const listeners = new Set<() => void>();
  const owner = Symbol('edit-scope');
  let sequence = 0;
  let active: string | null = null;
  let intent = 0;
  const notify = () => listeners.forEach((listener) => listener());

  return {
    register(id, target) {
      if (targets.has(id)) {
        composing.delete(id);
        intent += 1;
      }
      sequence += 1;
      const record = { target, registration: sequence };
      targets.set(id, record);
      notify();
      return () => {
        if (targets.get(id) !== record) return;
        targets.delete(id);
        composing.delete(id);
        if (active === id) {
          active = null;
          intent += 1;
        }
        notify();
      };
    },
    focus(id) {
      if (active === id) return;
      active = id;
      intent += 1;
      notify();
    },
    blur(id) {
      if (active !== id) return;
      active = null;
      notify();
    },
    cancelIntent() {
      intent += 1;
    },
    composition(id, on) {
      if (on) composing.add(id);
      else composing.delete(id);
      notify();
    },
    captureIntent() {
      const at = intent;
      const then = active;
      const registration = then ? targets.get(then)?.registration : undefined;
      return () => intent === at && (then === null || targets.get(then)?.registration === registration);
    },
    capture() {
      if (active === null) return null;
      const record = targets.get(active);
      return record ? { target: active, intent, owner, registration: record.registration } : null;
    },
    restore(captured) {
      if (!captured || captured.owner !== owner) return false;
      const record = targets.get(captured.target);
      if (!record || record.registration !== captured.registration || captured.intent !== intent) return false;
      if (composing.size > 0 || (active !== null && active !== captured.target)) return false;
      intent += 1;
      record.target.focus();
      return true;
    },
    history(kind) {
      if (composing.size > 0 || active === null) return false;
      const handler = targets.get(active)?.target[kind];
      if (!handler) return false;
      handler.call(targets.get(active)?.target);
      return true;
    },
    interacting: () => active !== null || composing.size > 0,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
