import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  BASELINE_READING_APPEARANCE, READING_APPEARANCE_KEY, ReadingAppearanceContext, parseReadingAppearance,
  type ReadingAppearance, type ReadingAppearanceValue,
} from '@/editor/renderer/readingAppearance';
import { preferencesStorage } from '@/storage/stores';

/** The build switch of the reading presentation options; off, the baseline is supplied and nothing is stored. */
export const readingPresentationEnabled = false;

/** The rejection of a change while the reading presentation options are switched off in this build. */
export const READING_PRESENTATION_DISABLED = 'READING_PRESENTATION_DISABLED';

const disabled: ReadingAppearanceValue = {
  appearance: BASELINE_READING_APPEARANCE,
  ready: true,
  setOption: () => Promise.reject(new Error(READING_PRESENTATION_DISABLED)),
};

function StoredReadingAppearance({ children }: { children: ReactNode }) {
  const [appearance, setAppearance] = useState<ReadingAppearance>(BASELINE_READING_APPEARANCE);
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let live = true;
    preferencesStorage.get(READING_APPEARANCE_KEY).then(
      (text) => live && (setAppearance(parseReadingAppearance(text)), setReady(true)),
      () => live && setReady(true),
    );
    return () => {
      live = false;
    };
  }, []);
  const setOption = useCallback(async (name: keyof ReadingAppearance, value: boolean) => {
    const next = { ...appearance, [name]: value };
    await preferencesStorage.set(READING_APPEARANCE_KEY, JSON.stringify(next));
    setAppearance(next);
  }, [appearance]);
  const value = useMemo(() => ({ appearance, ready, setOption }), [appearance, ready, setOption]);
  return <ReadingAppearanceContext.Provider value={value}>{children}</ReadingAppearanceContext.Provider>;
}

/** Supplies the application's reading appearance: the baseline, ready at once, while the build switch is off. */
export function ReadingAppearanceProvider({ children }: { children: ReactNode }) {
  if (readingPresentationEnabled) return <StoredReadingAppearance>{children}</StoredReadingAppearance>;
  return <ReadingAppearanceContext.Provider value={disabled}>{children}</ReadingAppearanceContext.Provider>;
}

export { useReadingAppearance, type ReadingAppearance, type ReadingAppearanceValue } from '@/editor/renderer/readingAppearance';
