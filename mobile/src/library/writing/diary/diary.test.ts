import { describe, expect, it } from 'vitest';
import { parseDiary, serializeDiary } from '@/formats';
import { setDiaryEntry, shiftDiaryPage, diarySummary } from './DiaryDocumentView';
import { DEFAULT_DIARY_APPEARANCE, diaryCountryDefaults, readDiaryAppearance } from './diaryAppearance';
import { fontFaces } from './diaryFonts';

describe('diary view', () => {
  it.each([
    { view: 'week', date: '2026-02-26', direction: 1, to: '2026-03-05' },
    { view: 'month', date: '2026-01-31', direction: 1, to: '2026-02-01' },
    { view: 'month', date: '2026-03-15', direction: -1, to: '2026-02-01' },
    { view: 'year', date: '2026-03-15', direction: 1, to: '2027-03-01' },
  ] as const)('$view view moves $date by $direction to $to', ({ view, date, direction, to }) => {
    expect(shiftDiaryPage(date, view, direction)).toBe(to);
  });

  it('replacing a day keeps the entries sorted, and a day emptied is gone once written', () => {
    const model = setDiaryEntry('2026-03-01', 'first')(setDiaryEntry('2026-03-03', 'third')({ version: 1, entries: [] }));
    expect(model.entries.map((entry) => entry.date)).toEqual(['2026-03-01', '2026-03-03']);
    const emptied = parseDiary(serializeDiary(setDiaryEntry('2026-03-01', '  ')(model)));
    expect(emptied?.entries).toEqual([{ date: '2026-03-03', text: 'third' }]);
  });

  it('counts days with text and their code points, for a month too', () => {
    const model = { version: 1 as const, entries: [{ date: '2026-03-01', text: '비 🙂' }, { date: '2026-04-01', text: 'rain' }] };
    expect(diarySummary(model)).toEqual({ days: 2, count: 7 });
    expect(diarySummary(model, '2026-03')).toEqual({ days: 1, count: 3 });
  });
});

describe('diary appearance', () => {
  it.each([
    { case: 'nothing stored', stored: null, expected: DEFAULT_DIARY_APPEARANCE },
    { case: 'broken JSON', stored: '{', expected: DEFAULT_DIARY_APPEARANCE },
    { case: 'an invalid paper', stored: JSON.stringify({ start: 1, paper: 'dotted', font: 'sans', country: 'DE' }), expected: DEFAULT_DIARY_APPEARANCE },
    { case: 'a valid value laid over the defaults', stored: JSON.stringify({ start: 1, paper: 'grid', font: 'hand' }),
      expected: { ...DEFAULT_DIARY_APPEARANCE, start: 1, paper: 'grid', font: 'hand' } },
  ])('$case', ({ stored, expected }) => {
    expect(readDiaryAppearance(stored)).toEqual(expected);
  });

  it.each([
    ['KR', { start: 0, saturday: 'blue', sunday: 'red', friday: 'none', holiday: 'red' }],
    ['DE', { start: 1, saturday: 'none', sunday: 'red', friday: 'none', holiday: 'red' }],
    ['SA', { start: 1, saturday: 'none', sunday: 'none', friday: 'red', holiday: 'red' }],
    ['CN', { start: 1, saturday: 'blue', sunday: 'red', friday: 'none', holiday: 'red' }],
  ])('%s brings its week start and tones', (country, expected) => {
    expect(diaryCountryDefaults(country)).toEqual(expected);
  });

  it('reads each face of a font stylesheet with its file and range', () => {
    const css = "@font-face {\n  src: url(./files/x-0-400-normal.woff2) format('woff2'), url(./files/x-0-400-normal.woff) format('woff');\n  unicode-range: U+f9ca-fa0b,U+ff03;\n}";
    expect(fontFaces(css)).toEqual([{ file: 'x-0-400-normal.woff2', unicodeRange: 'U+f9ca-fa0b,U+ff03' }]);
  });
});
