import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { BOOK, expectRefusedUnchanged, plainDocument, seedDocument } from '@/content/editorTesting';
import { DEVICE, REPLICA, seedBook, useContentFixture } from '@/content/testing';
import { SqliteContentStore } from '@/content';
import {
  type DiaryModel, emptyTimeline, newTimelineEvent, parseDiary, parseTimeline, serializeDiary, serializeScheduler, serializeTimeline, type TimelineModel,
} from '@/formats';
import { changeDiary, changeModel, changeScheduler, changeTimeline, timelineAdapter } from './changeModel';
import { moveTimelineEvent, restoreTimelineEvent } from './TimelineEditor';
import { nextSchedulerTag } from './schedulerOperations';
import { schedulerTagColors } from './schedulerTagColors';

const fixture = useContentFixture();
const event = (time: string, title = `at ${time}`) => ({ ...newTimelineEvent(), time, title });
const timeline = (...times: string[]): TimelineModel => ({ ...emptyTimeline(), events: times.map((time) => event(time)) });
const withEvent = (time: string) => (model: TimelineModel) => ({ ...model, events: [...model.events, event(time)] });

describe('guarded write', () => {
  it.each([
    { case: 'a missing document', seed: false, body: '', expected: undefined, error: 'DOCUMENT_REMOVED' },
    { case: 'a document changed since it was read', seed: true, body: serializeTimeline(timeline('1')), expected: 'stale', error: 'EDIT_CHANGED_EXTERNALLY' },
    { case: 'a body of another type', seed: true, body: serializeScheduler({ dates: ['2026-03-01'], tasks: [], extra: [] }), expected: undefined,
      error: 'TIMELINE_FORMAT_CHANGED' },
  ])('refuses $case and leaves the store as it was', async ({ seed, body, expected, error }) => {
    const stored = plainDocument({ body });
    if (seed) await seedDocument(fixture().context, stored);
    else await seedBook(fixture().context, BOOK);
    const read = expected === 'stale' ? { ...stored, body: serializeTimeline(timeline('0')) } : undefined;
    await expectRefusedUnchanged(fixture().database, () => changeTimeline(fixture().store, stored, withEvent('2'), undefined, false, read), error);
  });

  it('refuses a document whose book is gone', async () => {
    await seedBook(fixture().context, 'other');
    const draft = plainDocument({ body: '', bookId: 'nowhere' });
    await expectRefusedUnchanged(fixture().database, () => changeTimeline(fixture().store, draft, withEvent('1'), undefined, true), 'BOOK_NOT_FOUND');
  });

  it('stores a new document from its empty model, then two quick changes in order, each a millisecond later at least', async () => {
    await seedBook(fixture().context, BOOK);
    const draft = plainDocument({ body: '', updatedAt: '2999-01-01T00:00:00.000Z' });
    const first = changeTimeline(fixture().store, draft, withEvent('1'), 'Years', true);
    const second = changeTimeline(fixture().store, draft, withEvent('2'), undefined, true);
    const [a, b] = await Promise.all([first, second]);
    expect(b.updatedAt > a.updatedAt).toBe(true);
    expect(Date.parse(b.updatedAt) - Date.parse(a.updatedAt)).toBeGreaterThanOrEqual(1);
    const stored = await fixture().store.getDocument(draft.id);
    expect(stored?.title).toBe('Years');
    expect(parseTimeline(stored!.body)?.events.map((item) => item.time)).toEqual(['1', '2']);
  });

  it('writes any model so that the stored body reads back as that model', async () => {
    await seedBook(fixture().context, BOOK);
    const draft = plainDocument({ body: '' });
    const text = fc.string({ maxLength: 12 }).filter((value) => !/[\r\n]/.test(value));
    await fc.assert(fc.asyncProperty(fc.array(fc.record({ time: text, title: text, act: text }), { maxLength: 4 }), async (events) => {
      const model = { ...emptyTimeline(), events: events.map((fields) => ({ ...newTimelineEvent(), ...fields, title: fields.title.trim(), act: fields.act.trim(), time: fields.time.trim() })) };
      const saved = await changeModel(fixture().store, draft, () => model, timelineAdapter, undefined, true);
      expect(parseTimeline(saved.body)).toEqual(parseTimeline(serializeTimeline(model)));
    }), { numRuns: 25 });
  });

  it('lets a scheduler binding write into an existing scheduler', async () => {
    const stored = plainDocument({ body: serializeScheduler({ dates: ['2026-03-01'], tasks: [], extra: [] }) });
    await seedDocument(fixture().context, stored);
    const saved = await changeScheduler(fixture().store, stored, (model) => ({ ...model, dates: [...model.dates, '2026-03-02'] }), undefined, false, stored);
    expect(saved.body).toContain('## 2026-03-02');
  });
});

describe('guarded writes of two windows to one document', () => {
  const diary = (...dates: string[]): DiaryModel => ({ version: 1, entries: dates.map((date) => ({ date, text: `on ${date}` })) });
  const withDay = (date: string) => (model: DiaryModel): DiaryModel => ({ ...model, entries: [...model.entries, { date, text: `on ${date}` }] });

  // Each window has its own store over the one database, as the windows of one program share its owner.
  it.each([
    { case: 'both read the same version: the later one is refused and the earlier one kept', guarded: true, days: [['2026-03-01', '2026-03-02'], ['2026-03-01', '2026-03-03']], refused: 1 },
    { case: 'neither names a version: each applies its edit to what the other stored', guarded: false, days: [['2026-03-01', '2026-03-02', '2026-03-03']], refused: 0 },
  ])('$case', async ({ guarded, days, refused }) => {
    const stored = plainDocument({ body: serializeDiary(diary('2026-03-01')) });
    await seedDocument(fixture().context, stored);
    const windows = [fixture().store, new SqliteContentStore(fixture().database, REPLICA, DEVICE)];
    const outcomes = await Promise.allSettled(['2026-03-02', '2026-03-03'].map((date, index) =>
      changeDiary(windows[index], stored, withDay(date), undefined, false, guarded ? stored : undefined)));
    expect(outcomes.filter((outcome) => outcome.status === 'rejected').map((outcome) => (outcome as PromiseRejectedResult).reason.message))
      .toEqual(Array(refused).fill('EDIT_CHANGED_EXTERNALLY'));
    const shown = parseDiary((await new SqliteContentStore(fixture().database, REPLICA, DEVICE).getDocument(stored.id))!.body);
    expect(days).toContainEqual(shown?.entries.map((entry) => entry.date));
  });
});

describe('timeline and scheduler operations', () => {
  it('moving an event switches auto-sort off and keeps the manual order', () => {
    const model = { ...timeline('1', '2', '3'), autoSort: true };
    const moved = moveTimelineEvent(model, model.events[2].id, -1);
    expect(moved.events.map((item) => item.time)).toEqual(['1', '3', '2']);
    expect(moved.autoSort).toBe(false);
  });

  it.each([
    { case: 'at its old place', index: 1, times: ['1', '2', '3'] },
    { case: 'at the end when the list is now shorter', index: 5, times: ['1', '3', '2'] },
  ])('an undone deletion comes back $case', ({ index, times }) => {
    const model = timeline('1', '2', '3');
    const removed = { ...model, events: model.events.filter((item) => item.time !== '2') };
    expect(restoreTimelineEvent(removed, model.events[1], index).events.map((item) => item.time)).toEqual(times);
  });

  it.each([
    [undefined, 'work'], ['work', 'personal'], ['personal', 'focus'], ['focus', 'schedule'], ['schedule', undefined], ['errands', 'work'],
  ])('the tag button turns %s into %s', (tag, next) => {
    expect(nextSchedulerTag(tag)).toBe(next);
  });
});

describe('scheduler tag colours', () => {
  const theme = { primary: '#000000', onPrimary: '#FFFFFF', surface: '#FFFFFF', onSurface: '#111111', surfaceContainerHigh: '#E9E9E9', onSurfaceVariant: '#555555' };
  it.each([
    { tag: 'work', surface: '#FFFFFF', background: '#d9d9d9', text: '#111111' },
    { tag: 'focus', surface: '#FFFFFF', background: '#737373', text: '#FFFFFF' },
    { tag: 'personal', surface: '#202020', background: '#131313', text: '#111111' },
    { tag: 'errands', surface: '#FFFFFF', background: '#E9E9E9', text: '#555555' },
  ])('$tag on $surface', ({ tag, surface, background, text }) => {
    expect(schedulerTagColors({ ...theme, surface }, tag)).toMatchObject({ background, text });
  });
});
