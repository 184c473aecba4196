import { createContext, useContext, useEffect, useRef, useState, type CSSProperties, type FocusEvent, type ReactNode } from 'react';
import { createEditScope, type EditScope } from './editScope';

/** The edit scope of the current screen, or nothing. */
export const EditScopeContext = createContext<EditScope | null>(null);

/** Gives one edit scope to the inputs of a screen, for as long as the screen lives. */
export function EditScopeProvider({ children }: { children?: ReactNode }) {
  const [scope] = useState(createEditScope);
  return <EditScopeContext.Provider value={scope}>{children}</EditScopeContext.Provider>;
}

/** The nearest edit scope, or nothing. */
export function useEditScope(): EditScope | null {
  return useContext(EditScopeContext);
}

// A field the writer types in: a text input, a text area or editable content.
function textField(target: EventTarget | null): HTMLElement | null {
  if (!(target instanceof HTMLElement)) return null;
  if (target instanceof HTMLTextAreaElement || target.isContentEditable) return target;
  if (target instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes(target.type)) return target;
  return null;
}

function ScopeFocusTracker({ scope, style, children }: { scope: EditScope; style?: CSSProperties; children?: ReactNode }) {
  const ids = useRef(new WeakMap<HTMLElement, string>());
  const count = useRef(0);
  const registered = useRef(new Map<string, { field: HTMLElement; release: () => void }>());
  useEffect(() => () => registered.current.forEach(({ release }) => release()), []);
  // The field's id in the scope, registering it the first time it is seen; fields gone from the page
  // leave the scope then, so one that went while focused stops counting as the writer's.
  const idOf = (field: HTMLElement) => {
    let id = ids.current.get(field);
    if (id === undefined) {
      for (const [gone, entry] of registered.current) {
        if (entry.field.isConnected) continue;
        entry.release();
        registered.current.delete(gone);
      }
      count.current += 1;
      id = `field-${count.current}`;
      ids.current.set(field, id);
      registered.current.set(id, { field, release: scope.register(id, { focus: () => field.focus() }) });
    }
    return id;
  };
  const on = (action: (id: string) => void) => (event: FocusEvent | { target: EventTarget | null }) => {
    const field = textField(event.target);
    if (field !== null) action(idOf(field));
  };
  return (
    <div style={style} onFocusCapture={on((id) => scope.focus(id))} onBlurCapture={on((id) => scope.blur(id))}
      onCompositionStartCapture={on((id) => scope.composition(id, true))} onCompositionEndCapture={on((id) => scope.composition(id, false))}>
      {children}
    </div>
  );
}

/**
 * A screen's region with its own edit scope that also follows the plain text fields inside it: focusing one,
 * or composing in it, counts as the writer interacting, so a version from elsewhere does not replace the
 * document under their caret.
 */
export function EditScopeRegion({ style, children }: { style?: CSSProperties; children?: ReactNode }) {
  const [scope] = useState(createEditScope);
  return (
    <EditScopeContext.Provider value={scope}>
      <ScopeFocusTracker scope={scope} style={style}>{children}</ScopeFocusTracker>
    </EditScopeContext.Provider>
  );
}
