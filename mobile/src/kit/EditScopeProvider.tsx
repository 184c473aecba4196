import { createContext, useContext, useState, type ReactNode } from 'react';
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
