import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProseEngine } from '@/editor/prose/engine';
import { serializeDiary } from '@/formats/diary';
import { serializeScheduler } from '@/formats/scheduler';
import { assertProseTemplate, emptyProseTemplate, settleDiary, templateDate, templateExport, templateImport } from './templates';

const task = { id: 't1', date: '2026-01-01', text: 'Do', done: false };

describe('template records', () => {
  afterEach(() => vi.useRealTimers());

  it('makes an empty manuscript template dated today', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 0, 5, 10));
    expect(templateDate()).toBe('2026-01-05');
    expect(emptyProseTemplate()).toEqual({
      version: 1,
      kind: 'manuscript',
      date: '2026-01-05',
      diary: { version: 1, entries: [] },
      scheduler: { dates: [], tasks: [], extra: [] },
    });
  });

  const base = { ...emptyProseTemplate(), date: '2026-01-01' };
  it.each([
    ['version 2', { ...base, version: 2 }],
    ['unknown kind', { ...base, kind: 'novel' }],
    ['bad date', { ...base, date: '2026-02-30' }],
    ['entries not an array', { ...base, diary: { version: 1, entries: {} } }],
    ['entry text not text', { ...base, diary: { version: 1, entries: [{ date: '2026-01-01', text: 3 }] } }],
    ['extra not text', { ...base, scheduler: { dates: [], tasks: [], extra: [1] } }],
    ['task without done', { ...base, scheduler: { dates: [], tasks: [{ ...task, done: 'no' }], extra: [] } }],
    ['task lost on writing', { ...base, scheduler: { dates: [], tasks: [{ ...task, id: 'bad id' }], extra: [] } }],
    ['rich day under a bad date', { ...base, diaryRich: { nope: { content: [], annotations: {} } } }],
    ['rich annotations not text', { ...base, diaryRich: { '2026-01-01': { content: [], annotations: { a: 1 } } } }],
    ['an array', []],
  ])('refuses %s', (_name, template) => {
    expect(() => assertProseTemplate(template)).toThrow('INVALID_PROSE_TEMPLATE');
  });

  it('accepts null and full records, and lets a repeated diary date fail with the diary error', () => {
    expect(() => assertProseTemplate(null)).not.toThrow();
    expect(() => assertProseTemplate({ ...base, scheduler: { dates: ['2026-01-01'], tasks: [task], extra: ['x'] } })).not.toThrow();
    const repeated = { ...base, diary: { version: 1, entries: [{ date: '2026-01-01', text: 'a' }, { date: '2026-01-01', text: 'b' }] } };
    expect(() => assertProseTemplate(repeated)).toThrow('Invalid or duplicate diary date');
  });
});

describe('template import, export and settling', () => {
  it('reads a diary body as its first entry and a scheduler body as its extra lines', () => {
    const diary = serializeDiary({ entries: [{ date: '2026-01-03', text: 'b' }, { date: '2026-01-02', text: 'a' }] });
    const read = templateImport(diary);
    expect(read.body).toBe('a');
    expect(read.template).toMatchObject({ kind: 'diary', date: '2026-01-02', diary: { entries: [{ date: '2026-01-02' }, { date: '2026-01-03' }] } });
    const scheduler = serializeScheduler({ dates: [], tasks: [task], extra: ['free', 'lines'] });
    const schedule = templateImport(scheduler);
    expect(schedule.body).toBe('free\nlines');
    expect(schedule.template?.scheduler).toEqual({ dates: ['2026-01-01'], tasks: [task], extra: [] });
    expect(templateExport(schedule.body, schedule.template)).toBe(scheduler);
    expect(templateImport('# plain')).toEqual({ body: '# plain', template: null });
  });

  it('settles the diary entry of the template date, with its rich content', () => {
    const template = { ...emptyProseTemplate(), kind: 'diary' as const, date: '2026-01-02', diary: { version: 1 as const, entries: [{ date: '2026-01-02', text: 'old' }, { date: '2026-01-01', text: 'keep' }] } };
    const rich = { content: [{ type: 'paragraph' }], annotations: {} };
    const settled = settleDiary(template, 'new', rich);
    expect(settled.diary.entries).toEqual([{ date: '2026-01-01', text: 'keep' }, { date: '2026-01-02', text: 'new' }]);
    expect(settled.diaryRich).toEqual({ '2026-01-02': rich });
    const manuscript = emptyProseTemplate();
    expect(settleDiary(manuscript, 'x')).toBe(manuscript);
  });

  it('is what the engine checks and settles with', () => {
    const engine = new ProseEngine({ documentId: 'd', surfaceId: 'body', sessionEpoch: '1-a' });
    // A manuscript has no diary day to settle; once it is a diary, the day takes the text.
    expect(engine.changeTemplate('diary', 'ignored')).toBe(true);
    expect(engine.changeTemplate('diary', 'today text')).toBe(true);
    const template = engine.state.doc.attrs.template as ReturnType<typeof emptyProseTemplate>;
    expect(template.kind).toBe('diary');
    expect(template.diary.entries).toEqual([{ date: templateDate(), text: 'today text' }]);
    expect(() => engine.setTemplate({ ...template, date: 'soon' })).toThrow('INVALID_PROSE_TEMPLATE');
  });
});
