import { createContext, useContext, type ReactNode } from 'react';

/** The reading presentation options. */
export interface ReadingAppearance {
  typography: boolean;
  dialogue: boolean;
}

/** What `useReadingAppearance` gives. */
export interface ReadingAppearanceValue {
  appearance: ReadingAppearance;
  ready: boolean;
  setAppearance(next: ReadingAppearance): Promise<void>;
}

/** The message of a refused change while the reading presentation options are switched off in this build. */
export const READING_PRESENTATION_DISABLED = 'READING_PRESENTATION_DISABLED';

// The build switch for the reading presentation options is off: the baseline, ready at once, never stored.
const disabled: ReadingAppearanceValue = {
  appearance: { typography: false, dialogue: false },
  ready: true,
  setAppearance: () => Promise.reject(new Error(READING_PRESENTATION_DISABLED)),
};

const ReadingAppearanceContext = createContext<ReadingAppearanceValue>(disabled);

/** Supplies the reading appearance (the baseline in this build). */
export function ReadingAppearanceProvider({ children }: { children: ReactNode }) {
  return <ReadingAppearanceContext.Provider value={disabled}>{children}</ReadingAppearanceContext.Provider>;
}

/** The reading appearance and its (refusing) setter. */
export function useReadingAppearance(): ReadingAppearanceValue {
  return useContext(ReadingAppearanceContext);
}
