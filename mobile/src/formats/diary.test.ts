import { describe, expect, it } from 'vitest';
import {
  DIARY_MARKER,
  diaryMarkdown,
  diaryMonth,
  diaryWeek,
  diaryWeekHeading,
  isDiaryDate,
  parseDiary,
  serializeDiary,
  shiftDiaryDate,
} from './diary';

const body = (entries: unknown, extra = '') => `${DIARY_MARKER}\n${JSON.stringify({ version: 1, entries })}${extra}`;

describe('diary format', () => {
  it.each([
    ['no entries', []],
    ['sorted entries', [{ date: '2026-01-01', text: 'a\n\nb' }, { date: '2026-02-28', text: '# Title' }]],
  ])('round-trips %s', (_, entries) => {
    const model = { version: 1 as const, entries };
    expect(parseDiary(serializeDiary(model))).toEqual(model);
    expect(serializeDiary(model)).toBe(body(entries));
  });

  it('normalises on write: sorts, drops blank texts and CRLF pairs', () => {
    const written = serializeDiary({
      entries: [
        { date: '2026-03-02', text: 'b\r\nc' },
        { date: '2026-03-01', text: ' \n ' },
        { date: '2026-01-05', text: 'a' },
      ],
    });
    expect(written).toBe(body([{ date: '2026-01-05', text: 'a' }, { date: '2026-03-02', text: 'b\nc' }]));
  });

  it.each([
    ['a repeated date', [{ date: '2026-01-01', text: 'a' }, { date: '2026-01-01', text: 'b' }]],
    ['29 February of a common year', [{ date: '2026-02-29', text: 'a' }]],
    ['a repeated date with blank text', [{ date: '2026-01-01', text: '' }, { date: '2026-01-01', text: 'b' }]],
  ])('refuses %s when reading and writing', (_, entries) => {
    expect(parseDiary(body(entries))).toBeUndefined();
    expect(() => serializeDiary({ entries })).toThrow('Invalid or duplicate diary date');
  });

  it.each([
    ['a carriage return before the first line feed', `${DIARY_MARKER}\r\n{"version":1,"entries":[]}`],
    ['leading white space', ` ${body([])}`],
    ['another version', `${DIARY_MARKER}\n{"version":2,"entries":[]}`],
    ['entries that are not a list', `${DIARY_MARKER}\n{"version":1,"entries":{}}`],
    ['an entry without text', body([{ date: '2026-01-01' }])],
    ['an entry that is not an object', body(['2026-01-01'])],
    ['broken JSON', body([], ',')],
  ])('is not a diary with %s', (_, text) => {
    expect(parseDiary(text)).toBeUndefined();
  });

  it('ignores extra members and renders Markdown', () => {
    const text = body([{ date: '2026-01-02', text: 'two', mood: 'ok' }, { date: '2026-01-01', text: 'one' }]);
    expect(parseDiary(text)!.entries).toEqual([{ date: '2026-01-01', text: 'one' }, { date: '2026-01-02', text: 'two' }]);
    expect(diaryMarkdown(text)).toBe('## 2026-01-01\none\n\n## 2026-01-02\ntwo');
    expect(diaryMarkdown('plain')).toBe('plain');
  });
});

describe('diary calendar', () => {
  it('shifts dates and refuses invalid ones', () => {
    expect(shiftDiaryDate('2024-02-28', 1)).toBe('2024-02-29');
    expect(shiftDiaryDate('2026-01-01', -1)).toBe('2025-12-31');
    expect(isDiaryDate('2026-02-29')).toBe(false);
    for (const run of [() => shiftDiaryDate('2026-02-29', 1), () => diaryWeek('x', 0), () => diaryMonth('2026-13-01', 0)]) {
      expect(run).toThrow('Invalid diary date');
    }
  });

  it.each([
    // 2026-02-18 is a Wednesday.
    ['2026-02-18', 0, '2026-02-15'],
    ['2026-02-18', 1, '2026-02-16'],
    ['2026-02-18', 3, '2026-02-18'],
    ['2026-02-18', 4, '2026-02-12'],
    ['2026-02-18', 6, '2026-02-14'],
  ])('week of %s starting on weekday %i begins %s', (date, weekStart, first) => {
    const week = diaryWeek(date, weekStart);
    expect(week).toHaveLength(7);
    expect(week[0]).toBe(first);
    expect(week).toContain(date);
  });

  it.each([
    ['2026-02-10', 0, 28, '2026-02-01', '2026-02-28'],
    ['2026-02-10', 1, 35, '2026-01-26', '2026-03-01'],
    // A 31-day month starting on the last day of the week needs six weeks.
    ['2026-08-31', 0, 42, '2026-07-26', '2026-09-05'],
    ['2024-02-29', 4, 35, '2024-02-01', '2024-03-06'],
  ])('month of %s with week start %i', (date, weekStart, count, first, last) => {
    const month = diaryMonth(date, weekStart);
    expect(month).toHaveLength(count);
    expect([month[0], month.at(-1)]).toEqual([first, last]);
  });

  it.each([
    // Week of Mon 2025-12-29: its Thursday is 2026-01-01, so it is page 1 of 2026.
    ['2025-12-30', 1, { year: 2026, month: 1, week: 1, page: 1, first: '2025-12-29', last: '2026-01-04' }],
    ['2026-02-18', 0, { year: 2026, month: 2, week: 3, page: 8, first: '2026-02-15', last: '2026-02-21' }],
    // Week of Sun 2026-03-29: Thursday 2026-04-02 puts it in April.
    ['2026-03-31', 0, { year: 2026, month: 4, week: 1, page: 14, first: '2026-03-29', last: '2026-04-04' }],
    ['2026-12-31', 1, { year: 2026, month: 12, week: 5, page: 53, first: '2026-12-28', last: '2027-01-03' }],
  ])('week heading of %s (week start %i)', (date, weekStart, heading) => {
    expect(diaryWeekHeading(date, weekStart)).toEqual(heading);
  });
});
