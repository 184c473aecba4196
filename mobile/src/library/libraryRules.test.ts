import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { chapterNumbers, manuscriptOrder, movedIds, reorderedPlan, toggledNumberingPlan } from './book/chapterPlan';
import { dragTargetIndex } from './book/chapterDrag';
import { ContrastCache, contrastRegion, pixelsAreDark } from './covers/coverContrast';
import { selectDocuments } from './book/selectDocuments';
import { countByDay, homeActivity } from './home/widgets/homeActivity';
import { homeSidebarWidgets, moveWidget, normalizeWidgetLayout, placeWidget, removeWidget } from './home/widgets/widgetLayout';
import { groupRecentDocuments, selectRecentDocuments } from './recentDocuments';
import { schedulerDay } from '@/formats';

const T = (minute: number) => `2026-03-01T09:${String(minute).padStart(2, '0')}:00.000Z`;
const doc = (id: string, minute: number, more: { writingType?: string; title?: string; body?: string; updatedAt?: string } = {}) => ({
  id, bookId: 'book-1', title: more.title ?? id, body: more.body ?? '', createdAt: T(minute), updatedAt: more.updatedAt ?? T(minute),
  ...(more.writingType ? { writingType: more.writingType } : {}),
});

describe('manuscript order and chapter numbers', () => {
  const [A, B, C] = [doc('A', 1), doc('B', 2), doc('C', 3)];

  it.each([
    ['the plan first, then the others by creation', { order: ['B', 'A'], unnumbered: [] }, ['B', 'A', 'C']],
    ['no plan: creation order', undefined, ['A', 'B', 'C']],
    ['ids of documents that are gone are skipped', { order: ['gone', 'C'], unnumbered: [] }, ['C', 'A', 'B']],
  ])('%s', (_case, plan, expected) => {
    expect(manuscriptOrder([C, A, B], plan).map((document) => document.id)).toEqual(expected);
  });

  it('numbers ordinary documents only, skipping structured and unnumbered ones', () => {
    const timeline = doc('T', 4, { writingType: 'timeline' });
    const diary = doc('D', 5, { writingType: 'diary' });
    const plan = { order: ['T', 'B', 'D', 'A', 'C'], unnumbered: ['A'] };
    const numbers = chapterNumbers(manuscriptOrder([A, B, C, timeline, diary], plan), plan);
    expect([...numbers]).toEqual([['B', 1], ['C', 2]]);
  });

  it('a reorder puts the moved ids first and keeps the old plan\'s others; numbering toggles keep the order', () => {
    const plan = { order: ['B', 'A', 'gone'], unnumbered: ['A'] };
    expect(reorderedPlan(plan, ['C', 'B', 'A'])).toEqual({ order: ['C', 'B', 'A', 'gone'], unnumbered: ['A'] });
    expect(toggledNumberingPlan(plan, ['B', 'A', 'C'], 'A')).toEqual({ order: ['B', 'A', 'C', 'gone'], unnumbered: [] });
    expect(toggledNumberingPlan(plan, ['B', 'A', 'C'], 'C')).toEqual({ order: ['B', 'A', 'C', 'gone'], unnumbered: ['A', 'C'] });
  });

  it('moving an item and moving it back restores the list', () => {
    fc.assert(fc.property(fc.uniqueArray(fc.string(), { minLength: 1, maxLength: 12 }), fc.nat(), fc.nat(), (ids, a, b) => {
      const from = a % ids.length;
      const to = b % ids.length;
      const moved = movedIds(ids, from, to);
      expect(moved[to]).toBe(ids[from]);
      expect(movedIds(moved, to, from)).toEqual(ids);
    }));
  });

  it.each([
    ['no travel stays', 0, 0, [100, 100, 100], 0],
    ['half the card plus a quarter of the next moves one down', 0, 75, [100, 100, 100], 1],
    ['just short of that stays', 0, 74, [100, 100, 100], 0],
    ['far down stops at the end', 0, 2000, [100, 100, 100], 2],
    ['upwards from the last card', 2, -75, [100, 100, 100], 1],
    ['an unmeasured card counts as 140 px', 1, 80, [100, 100, undefined], 1],
  ])('drag target: %s', (_case, start, offset, heights, target) => {
    expect(dragTargetIndex(start, offset, heights)).toBe(target);
  });
});

describe('the book list', () => {
  const documents = [
    doc('d1', 1, { title: 'Zebra', updatedAt: T(30) }),
    doc('d2', 2, { title: 'apple', body: 'harbour lights' }),
    doc('d3', 3, { title: 'Mango', updatedAt: T(20) }),
    { ...doc('other', 4), bookId: 'book-2' },
  ];
  const plan = { order: ['d3', 'd1'], unnumbered: [] };

  it.each([
    ['manuscript keeps the plan', '', 'manuscript', ['d3', 'd1', 'd2']],
    ['title sorts by collation', '', 'title', ['d2', 'd3', 'd1']],
    ['recent puts the newest first', '', 'recent', ['d1', 'd3', 'd2']],
    ['type is newest first too', '', 'type', ['d1', 'd3', 'd2']],
    ['search matches the body, ignoring case', 'HARBOUR', 'manuscript', ['d2']],
    ['search matches the title', 'man', 'title', ['d3']],
  ] as const)('%s', (_case, query, sort, expected) => {
    expect(selectDocuments(documents, 'book-1', query, sort, 'en', plan).map((document) => document.id)).toEqual(expected);
  });
});

describe('recent writing and activity', () => {
  const now = new Date(2026, 2, 11, 15, 0, 0); // a Wednesday afternoon, local time
  const at = (days: number, hours = 0, minutes = 0) => new Date(2026, 2, 11 - days, 15 + hours, minutes).toISOString();

  it.each([
    ['two minutes ahead by another clock', at(0, 0, 2), true],
    ['ten minutes ahead', at(0, 0, 10), false],
    ['earlier today', at(0, -14), true],
    ['the first day of three, at midnight', new Date(2026, 2, 9).toISOString(), true],
    ['just before that', new Date(2026, 2, 8, 23, 59).toISOString(), false],
  ])('three recent days: %s', (_case, updatedAt, kept) => {
    expect(selectRecentDocuments([{ updatedAt }], 3, now)).toHaveLength(kept ? 1 : 0);
  });

  it('groups today, yesterday, this week (from Monday) and older, dropping empty groups', () => {
    const groups = groupRecentDocuments([{ updatedAt: at(0) }, { updatedAt: at(2) }, { updatedAt: at(3) }, { updatedAt: at(9) }], now);
    expect(groups.map((group) => [group.key, group.data.length])).toEqual([['today', 1], ['thisWeek', 1], ['older', 2]]);
  });

  it.each([
    ['activity on the last three days but not today', [1, 2, 3], 3, false],
    ['activity today as well', [0, 1, 2, 3], 4, true],
    ['a gap yesterday ends the streak', [0, 2, 3], 1, true],
    ['nothing', [], 0, false],
  ])('streak: %s', (_case, daysBack, streak, today) => {
    const activity = homeActivity(daysBack.map((days) => ({ updatedAt: `2026-03-${String(11 - days).padStart(2, '0')}T12:00:00.000Z` })),
      new Date('2026-03-11T18:00:00.000Z'), 'UTC');
    expect([activity.streak, activity.activeToday]).toEqual([streak, today]);
  });

  it('counts each document on its day in the activity zone, and an unknown zone in UTC', () => {
    const late = [{ updatedAt: '2026-03-10T23:30:00.000Z' }];
    expect(homeActivity(late, new Date('2026-03-11T01:00:00.000Z'), 'Asia/Seoul').counts).toEqual({ '2026-03-11': 1 });
    const fallback = homeActivity(late, new Date('2026-03-11T01:00:00.000Z'), 'Mars/Olympus');
    expect([fallback.timeZone, fallback.counts]).toEqual(['UTC', { '2026-03-10': 1 }]);
  });

  it('dates each time as the zone\'s calendar does, around midnights off the quarter hours too', () => {
    // Kathmandu runs 5:45 ahead; Monrovia ran 0:44:30 behind until 1972, so its midnights fell inside quarter hours.
    const zones = fc.constantFrom('UTC', 'Asia/Kathmandu', 'America/St_Johns', 'Africa/Monrovia', 'Australia/Lord_Howe');
    const around = fc.constantFrom(Date.UTC(2026, 2, 10, 18, 15), Date.UTC(1970, 5, 1, 0, 44, 30), Date.UTC(2026, 9, 4, 13, 0));
    const times = fc.array(fc.tuple(around, fc.integer({ min: -3_600_000, max: 3_600_000 })).map(([at, shift]) => at + shift), { maxLength: 60 });
    fc.assert(fc.property(times, zones, (instants, zone) => {
      const expected: Record<string, number> = {};
      for (const instant of instants) {
        const day = schedulerDay(instant, zone);
        expected[day] = (expected[day] ?? 0) + 1;
      }
      expect(countByDay(instants.map((instant) => ({ updatedAt: new Date(instant).toISOString() })), zone)).toEqual(expected);
    }));
  });
});

describe('sidebar widget layout', () => {
  const ids = homeSidebarWidgets.map((widget) => widget.id);

  it.each([
    ['nothing stored shows every widget', undefined, ['diary', 'scheduler', 'recent', 'activity', 'library'], []],
    ['a widget missing from order and hidden is appended', { order: ['library', 'diary'], hidden: [] }, ['library', 'diary', 'scheduler', 'recent', 'activity'], []],
    ['a hidden widget stays hidden', { order: ['library'], hidden: ['activity'] }, ['library', 'diary', 'scheduler', 'recent'], ['activity']],
    ['unknown ids and duplicates are dropped', { order: ['ghost', 'recent', 'recent'], hidden: ['ghost'] }, ['recent', 'diary', 'scheduler', 'activity', 'library'], []],
    ['a value that is no object counts as absent', 'not json', ['diary', 'scheduler', 'recent', 'activity', 'library'], []],
  ])('%s', (_case, stored, order, hidden) => {
    const layout = normalizeWidgetLayout(stored, ids);
    expect([layout.order, layout.hidden]).toEqual([order, hidden]);
  });

  it('keeps only valid positions of shown widgets; moving clears them all; removing forgets position and fold', () => {
    const layout = normalizeWidgetLayout({
      positions: { diary: { row: 2, column: 1 }, recent: { row: 100, column: 0 }, activity: { row: 1, column: 2 }, ghost: { row: 0, column: 0 } },
      collapsed: ['diary', 'ghost'],
    }, ids);
    expect(layout.positions).toEqual({ diary: { row: 2, column: 1 } });
    expect(moveWidget(placeWidget(layout, 'library', { row: 0, column: 0 }), 'library', 0)).toMatchObject({ order: ['library', 'diary', 'scheduler', 'recent', 'activity'], positions: {} });
    expect(removeWidget(layout, 'diary')).toMatchObject({ positions: {}, collapsed: [], hidden: ['diary'] });
  });
});

describe('cover contrast', () => {
  const pixels = (rgba: number[], count = 4) => Array.from({ length: count }, () => rgba).flat();

  it.each([
    ['black', pixels([0, 0, 0, 255]), false, true],
    ['white', pixels([255, 255, 255, 255]), true, false],
    ['dark grey (#666) reads dark', pixels([0x66, 0x66, 0x66, 255]), false, true],
    ['mid grey (#808080) already reads light', pixels([0x80, 0x80, 0x80, 255]), true, false],
    ['transparent over a dark theme', pixels([255, 255, 255, 0]), true, true],
    ['transparent over a light theme', pixels([0, 0, 0, 0]), false, false],
  ])('%s', (_case, sample, darkMode, dark) => {
    expect(pixelsAreDark(sample, darkMode)).toBe(dark);
  });

  it.each([
    ['a 3 : 4 cover', 300, 400, { x: 210, y: 0, width: 90, height: 100 }],
    ['a wide cover is cropped around its centre', 600, 400, { x: 150 + 210, y: 0, width: 90, height: 100 }],
    ['a tall cover is cropped around its centre', 300, 800, { x: 210, y: 200, width: 90, height: 100 }],
  ])('sampled region of %s', (_case, width, height, region) => {
    const found = contrastRegion(width, height);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(found[key]).toBeCloseTo(region[key]);
  });

  it('remembers at most its limit, dropping the oldest first', () => {
    const cache = new ContrastCache(2);
    cache.set('a', true);
    cache.set('b', false);
    cache.set('a', true);
    cache.set('c', true);
    expect([cache.get('a'), cache.get('b'), cache.get('c'), cache.size]).toEqual([true, undefined, true, 2]);
  });
});
