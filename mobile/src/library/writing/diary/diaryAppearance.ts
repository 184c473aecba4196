import { useEffect, useSyncExternalStore } from 'react';
import { preferencesStorage } from '@/storage/stores';

export const DIARY_APPEARANCE_KEY = 'diary.appearance.v1';
export const diaryTones = ['red', 'blue', 'green', 'amber', 'none'] as const;
export type DiaryTone = (typeof diaryTones)[number];
export const diaryPapers = ['ruled', 'grid', 'plain'] as const;
export const diaryFonts = ['sans', 'serif', 'hand'] as const;
export const diaryCountries = [
  'KR', 'JP', 'US', 'GB', 'DE', 'FR', 'ES', 'IT', 'NL', 'PL', 'RU', 'TR', 'CA', 'BR', 'MX', 'AR', 'AU', 'NZ', 'CN', 'TW', 'HK', 'SG', 'TH', 'VN',
  'IN', 'ID', 'PH', 'MY', 'AE', 'SA',
] as const;

/** How every diary of this device looks. */
export interface DiaryAppearance {
  start: 0 | 1;
  paper: (typeof diaryPapers)[number];
  font: (typeof diaryFonts)[number];
  country: string;
  saturday: DiaryTone;
  sunday: DiaryTone;
  friday: DiaryTone;
  holiday: DiaryTone;
}

export const DEFAULT_DIARY_APPEARANCE: DiaryAppearance = {
  start: 0, paper: 'ruled', font: 'sans', country: 'KR', saturday: 'blue', sunday: 'red', friday: 'none', holiday: 'red',
};

/** Ink colours of the tones, light and dark; "none" is the theme's on-surface colour. */
export const diaryInk: Record<Exclude<DiaryTone, 'none'>, { light: string; dark: string }> = {
  red: { light: '#B3261E', dark: '#FFB4AB' },
  blue: { light: '#2C5AA0', dark: '#ABC7FF' },
  green: { light: '#176B3D', dark: '#9ED89E' },
  amber: { light: '#805900', dark: '#EFC16E' },
};

const SUNDAY_START = ['KR', 'JP', 'US', 'CA', 'BR', 'MX', 'PH', 'TW', 'HK'];
const SATURDAY_BLUE = ['KR', 'JP', 'CN', 'TW', 'HK'];

/** The week start and tones that go with a country. */
export function diaryCountryDefaults(country: string): Pick<DiaryAppearance, 'start' | 'saturday' | 'sunday' | 'friday' | 'holiday'> {
  return {
    start: SUNDAY_START.includes(country) ? 0 : 1,
    saturday: SATURDAY_BLUE.includes(country) ? 'blue' : 'none',
    sunday: country === 'AE' || country === 'SA' ? 'none' : 'red',
    friday: country === 'SA' ? 'red' : 'none',
    holiday: 'red',
  };
}

/** A stored appearance laid over the defaults, used only when its start, paper and font are valid. */
export function readDiaryAppearance(stored: string | null): DiaryAppearance {
  try {
    const value = stored === null ? null : (JSON.parse(stored) as Partial<DiaryAppearance> | null);
    if (!value || (value.start !== 0 && value.start !== 1) || !diaryPapers.includes(value.paper as never) || !diaryFonts.includes(value.font as never)) {
      return DEFAULT_DIARY_APPEARANCE;
    }
    return { ...DEFAULT_DIARY_APPEARANCE, ...value };
  } catch {
    return DEFAULT_DIARY_APPEARANCE;
  }
}

// One appearance for every diary view of the process.
let current = DEFAULT_DIARY_APPEARANCE;
let loaded = false;
const listeners = new Set<() => void>();
const publish = (next: DiaryAppearance) => {
  current = next;
  for (const listener of [...listeners]) listener();
};

/** The shared appearance and its change, which every diary view follows at once and which is saved. */
export function useDiaryAppearance(): [DiaryAppearance, (change: Partial<DiaryAppearance>) => void] {
  const value = useSyncExternalStore((listener) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  }, () => current);
  useEffect(() => {
    if (loaded) return;
    loaded = true;
    void preferencesStorage.get(DIARY_APPEARANCE_KEY).then((stored) => publish(readDiaryAppearance(stored)), () => undefined);
  }, []);
  return [value, (change) => {
    const next = { ...current, ...change };
    publish(next);
    void preferencesStorage.set(DIARY_APPEARANCE_KEY, JSON.stringify(next)).catch(() => undefined);
  }];
}
