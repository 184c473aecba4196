import { createContext, useContext } from 'react';
import type { DocumentTypography } from '@/theme/typography';

/** The reading presentation options: larger reading type, emphasised dialogue lines. */
export interface ReadingAppearance {
  typography: boolean;
  dialogue: boolean;
}

/** Both options on: what pages without the application's provider read with. */
export const DEFAULT_READING_APPEARANCE: ReadingAppearance = Object.freeze({ typography: true, dialogue: true });
/** Both options off. */
export const BASELINE_READING_APPEARANCE: ReadingAppearance = Object.freeze({ typography: false, dialogue: false });
/** The preference key the appearance is stored under. */
export const READING_APPEARANCE_KEY = 'appearance.reading-presentation.v1';
/** The rejection of `setOption` outside any provider. */
export const READING_APPEARANCE_MISSING = 'ReadingAppearanceProvider is missing';

/** A stored appearance: a field that is not a boolean counts as on; text that is not a JSON object gives the default. */
export function parseReadingAppearance(text: string | null | undefined): ReadingAppearance {
  let value: unknown;
  try {
    value = JSON.parse(text ?? '');
  } catch {
    return DEFAULT_READING_APPEARANCE;
  }
  if (typeof value !== 'object' || value === null) return DEFAULT_READING_APPEARANCE;
  const record = value as Record<string, unknown>;
  return {
    typography: typeof record.typography === 'boolean' ? record.typography : true,
    dialogue: typeof record.dialogue === 'boolean' ? record.dialogue : true,
  };
}

/** What the appearance context offers. */
export interface ReadingAppearanceValue {
  appearance: ReadingAppearance;
  ready: boolean;
  setOption(name: keyof ReadingAppearance, value: boolean): Promise<void>;
}

/** The appearance context; outside a provider the default appearance, not ready, with a rejecting setter. */
export const ReadingAppearanceContext = createContext<ReadingAppearanceValue>({
  appearance: DEFAULT_READING_APPEARANCE,
  ready: false,
  setOption: () => Promise.reject(new Error(READING_APPEARANCE_MISSING)),
});

/** The nearest reading appearance. */
export function useReadingAppearance(): ReadingAppearanceValue {
  return useContext(ReadingAppearanceContext);
}

/** The typography and dialogue style reading text takes under an appearance. */
export interface ReadingPresentation {
  fontFamily?: string;
  headingFontFamily?: string;
  fontSize: number;
  lineHeight: number;
  letterSpacing: number;
  maxWidth: number;
  dialogueStyle?: { fontWeight: '600'; color: string };
}

/** The fallback primary colour of the dialogue style. */
export const READING_PRIMARY_FALLBACK = '#324454';

/** The reading presentation of a document typography under an appearance. */
export function resolveReadingPresentation(typography: DocumentTypography, appearance: ReadingAppearance, primary = READING_PRIMARY_FALLBACK): ReadingPresentation {
  const fontSize = appearance.typography ? typography.fontSize + 2 : typography.fontSize;
  const presentation: ReadingPresentation = {
    fontSize,
    lineHeight: appearance.typography ? Math.round(Math.max(1.6 * fontSize, 1.08 * typography.lineHeight)) : typography.lineHeight,
    letterSpacing: appearance.typography ? Math.round(0.01 * fontSize * 100) / 100 : 0,
    maxWidth: typography.maxWidth,
  };
  if (typography.fontFamily !== undefined) presentation.fontFamily = typography.fontFamily;
  if (typography.headingFontFamily !== undefined) presentation.headingFontFamily = typography.headingFontFamily;
  if (appearance.dialogue) presentation.dialogueStyle = { fontWeight: '600', color: primary };
  return presentation;
}
