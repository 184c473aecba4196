import { describe, expect, it } from 'vitest';
import {
  SCHEDULER_MARKER,
  type SchedulerModel,
  type SchedulerTask,
  addSchedulerDays,
  parseScheduler,
  schedulerDay,
  schedulerDaysUntil,
  schedulerPreview,
  schedulerStats,
  schedulerTasksFor,
  schedulerText,
  serializeScheduler,
  validSchedulerDate,
} from './scheduler';

const task = (id: string, date: string, text: string, more: Partial<SchedulerTask> = {}): SchedulerTask => ({
  id,
  date,
  text,
  done: false,
  ...more,
});

describe('scheduler round trip', () => {
  const models: [string, SchedulerModel][] = [
    ['empty', { dates: [], tasks: [], extra: [] }],
    ['a date without tasks', { dates: ['2026-03-01'], tasks: [], extra: [] }],
    [
      'tags, due dates and done states',
      {
        dates: ['2026-03-01', '2026-03-02'],
        tasks: [
          task('a-1', '2026-03-01', 'write chapter', { done: true, tag: 'work' }),
          task('b-2', '2026-03-01', 'call editor', { due: '2026-03-04' }),
          task('c-3', '2026-03-02', 'plan', { tag: 'focus', due: '2026-03-05' }),
          task('d-4', '2026-03-02', '', { tag: '' }),
        ],
        extra: ['free note', '## not a date'],
      },
    ],
    [
      'a text that already ends with its own " @" suffix',
      { dates: ['2026-03-01'], tasks: [task('e', '2026-03-01', 'ship @2026-03-09', { due: '2026-03-09' })], extra: [] },
    ],
    [
      'markup characters and backslashes in text and tag',
      {
        dates: ['2026-03-01'],
        tasks: [task('f', '2026-03-01', 'a <b> \\ c\\\\ <!-- tavrin:task {"id":"x"} -->', { tag: '<x>' })],
        extra: [],
      },
    ],
    [
      'a tag with a line break',
      { dates: ['2026-03-01'], tasks: [task('t', '2026-03-01', 'x', { tag: 'two\nlines' })], extra: [] },
    ],
    ['a text ending in a backslash', { dates: ['2026-03-01'], tasks: [task('g', '2026-03-01', 'end\\')], extra: [] }],
  ];
  it.each(models)('%s', (_, model) => {
    const body = serializeScheduler(model);
    expect(parseScheduler(body)).toEqual(model);
    expect(serializeScheduler(parseScheduler(body)!)).toBe(body);
  });

  it('writes the exact line format with the suffix doubled and markup escaped', () => {
    const body = serializeScheduler({
      dates: ['2026-03-01'],
      tasks: [task('e', '2026-03-01', 'ship @2026-03-09 <now>', { done: true, due: '2026-03-09', tag: 'w>' })],
      extra: ['tail'],
    });
    expect(body).toBe(
      [
        SCHEDULER_MARKER,
        '',
        '## 2026-03-01',
        '- [x] ship @2026-03-09 \\<now\\> @2026-03-09 #w> <!-- tavrin:task {"id":"e","tag":"w\\u003e","due":"2026-03-09"} -->',
        'tail',
      ].join('\n'),
    );
  });

  it('joins text broken over lines into one line', () => {
    const model = { dates: ['2026-03-01'], tasks: [task('h', '2026-03-01', 'one\r\n\ntwo')], extra: [] };
    expect(parseScheduler(serializeScheduler(model))!.tasks[0].text).toBe('one two');
  });
});

describe('scheduler reading', () => {
  const line = (id: string, text = 'x', json = `{"id":"${id}"}`) => `- [ ] ${text} <!-- tavrin:task ${json} -->`;

  it('keeps misplaced and broken lines as extra lines and moves them after the last date', () => {
    const body = [
      SCHEDULER_MARKER,
      line('early'),
      '## 2026-02-30',
      '## 2026-03-01',
      line('a'),
      line('a', 'again'),
      line('b', 'bad due', '{"id":"b","due":"2026-13-01"}'),
      line('c', 'bad tag', '{"id":"c","tag":3}'),
      line('d d'),
      '- [y] odd state <!-- tavrin:task {"id":"e"} -->',
      '',
      '   ',
      '## 2026-03-02',
      line('z'),
    ].join('\n');
    const model = parseScheduler(body)!;
    expect(model.dates).toEqual(['2026-03-01', '2026-03-02']);
    expect(model.tasks.map((t) => [t.id, t.date])).toEqual([
      ['a', '2026-03-01'],
      ['z', '2026-03-02'],
    ]);
    expect(model.extra).toEqual([
      line('early'),
      '## 2026-02-30',
      line('a', 'again'),
      line('b', 'bad due', '{"id":"b","due":"2026-13-01"}'),
      line('c', 'bad tag', '{"id":"c","tag":3}'),
      line('d d'),
      '- [y] odd state <!-- tavrin:task {"id":"e"} -->',
    ]);
    // Written back after the last date, the early task line now reads as a task of that date.
    const again = parseScheduler(serializeScheduler(model))!;
    expect(again.tasks.map((t) => [t.id, t.date])).toEqual([
      ['a', '2026-03-01'],
      ['z', '2026-03-02'],
      ['early', '2026-03-02'],
    ]);
  });

  it.each([
    ['marker with a trailing space', `${SCHEDULER_MARKER} \n## 2026-03-01`],
    ['leading empty line', `\n${SCHEDULER_MARKER}`],
    ['other body', '# Title'],
  ])('refuses a body with a %s', (_, body) => {
    expect(parseScheduler(body)).toBeUndefined();
  });

  it('accepts upper-case done marks and CRLF line ends', () => {
    const body = `${SCHEDULER_MARKER}\r\n## 2026-03-01\r\n- [X] done <!-- tavrin:task {"id":"q"} -->\r\n`;
    expect(parseScheduler(body)!.tasks).toEqual([task('q', '2026-03-01', 'done', { done: true })]);
  });

  it('removes the writer suffix only when it matches exactly', () => {
    const body = [SCHEDULER_MARKER, '## 2026-03-01', line('s', 'text #work @2026-03-02', '{"id":"s","tag":"work","due":"2026-03-02"}')].join('\n');
    expect(parseScheduler(body)!.tasks[0].text).toBe('text #work @2026-03-02');
  });
});

describe('scheduler dates and queries', () => {
  it.each([
    ['2024-02-29', true],
    ['2026-02-29', false],
    ['2026-02-30', false],
    ['2026-1-01', false],
    ['2026-12-31', true],
    [' 2026-12-31', false],
  ])('validSchedulerDate(%s) is %s', (text, valid) => {
    expect(validSchedulerDate(text)).toBe(valid);
  });

  it('does day arithmetic across months and years', () => {
    expect(addSchedulerDays('2026-02-28', 1)).toBe('2026-03-01');
    expect(addSchedulerDays('2026-01-01', -1)).toBe('2025-12-31');
    expect(schedulerDaysUntil('2026-03-01', '2026-02-27')).toBe(2);
    expect(schedulerDaysUntil('2026-02-27', '2026-03-01')).toBe(-2);
  });

  it('reads the calendar day of an instant in a time zone', () => {
    const instant = Date.parse('2026-03-01T20:00:00Z');
    expect(schedulerDay(instant, 'UTC')).toBe('2026-03-01');
    expect(schedulerDay(instant, 'Asia/Seoul')).toBe('2026-03-02');
    expect(schedulerDay(new Date(instant), 'America/Los_Angeles')).toBe('2026-03-01');
  });

  const model: SchedulerModel = {
    dates: ['2026-03-01', '2026-03-02'],
    tasks: [
      task('1', '2026-03-01', 'a', { tag: 'work', due: '2026-02-28' }),
      task('2', '2026-03-01', 'b', { done: true, due: '2026-03-01' }),
      task('3', '2026-03-02', 'c', { due: '2026-03-04' }),
      task('4', '2026-03-02', 'd', { due: '2026-03-05', tag: 'work' }),
      task('5', '2026-03-01', 'e'),
    ],
    extra: [],
  };
  it.each([
    ['all', undefined, ['1', '2', '3', '4', '5']],
    ['today', undefined, ['2', '5']],
    ['soon', undefined, ['1', '3']],
    ['all', 'work', ['1', '4']],
    ['all', '__none', ['2', '3', '5']],
    ['soon', 'work', ['1']],
  ])('view %s with tag %s', (view, tag, ids) => {
    expect(schedulerTasksFor(model, view, '2026-03-01', tag).map((t) => t.id)).toEqual(ids);
  });

  it('counts totals, overdue and percent', () => {
    expect(schedulerStats(model.tasks, '2026-03-01')).toEqual({ total: 5, done: 1, remaining: 4, overdue: 1, percent: 20 });
    expect(schedulerStats([], '2026-03-01')).toEqual({ total: 0, done: 0, remaining: 0, overdue: 0, percent: 0 });
  });

  it('writes plain text and a preview, leaving other bodies alone', () => {
    const body = serializeScheduler(model);
    expect(schedulerText(body)).toBe(
      ['2026-03-01', '[ ] a @2026-02-28 #work', '[x] b @2026-03-01', '[ ] e', '', '2026-03-02', '[ ] c @2026-03-04', '[ ] d @2026-03-05 #work'].join('\n'),
    );
    expect(schedulerPreview(body)).toBe('a · ✓ b · e');
    expect(schedulerText('plain')).toBe('plain');
    expect(schedulerPreview('plain')).toBe('plain');
  });
});
