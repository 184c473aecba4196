import { describe, expect, it } from 'vitest';
import { fnv1aBase36 } from './hashes';
import {
  TIMELINE_MARKER,
  type TimelineEvent,
  type TimelineModel,
  normalizeTimelineCast,
  parseTimeline,
  serializeTimeline,
  sortTimeline,
  timelineCast,
  timelineGroups,
  timelineMarkdown,
  timelineStats,
  timelineTimeKey,
} from './timeline';

const event = (id: string, more: Partial<TimelineEvent> = {}): TimelineEvent => ({
  id,
  time: '',
  title: `Event ${id}`,
  act: '',
  cast: '',
  description: '',
  extra: [],
  ...more,
});

describe('timeline round trip', () => {
  const models: [string, TimelineModel][] = [
    ['empty', { events: [], autoSort: false, timeKind: 'number', extra: [] }],
    [
      'settings, document extra lines and full events',
      {
        autoSort: true,
        timeKind: 'clock',
        extra: ['foreign note'],
        events: [
          event('e-1', { time: '9:30', act: 'Act 1', cast: 'Ann, Bo', description: 'line one\n\nline three', extra: ['- mood: grim'] }),
          event('e-2', { time: '', title: '' }),
        ],
      },
    ],
    [
      'description lines that look like markup',
      {
        autoSort: false,
        timeKind: 'number',
        extra: [],
        events: [event('e-3', { description: '- not a field\n## not a title\n<!-- no -->\n\\ backslash\n\\\\ two' })],
      },
    ],
  ];
  it.each(models)('%s', (_, model) => {
    const body = serializeTimeline(model);
    expect(parseTimeline(body)).toEqual(model);
    expect(serializeTimeline(parseTimeline(body)!)).toBe(body);
  });

  it('writes the exact layout', () => {
    const body = serializeTimeline({
      autoSort: false,
      timeKind: 'date',
      extra: [],
      events: [event('x', { title: 'A\nB', time: '2026-01-01', act: '  ', cast: 'Ann', description: '- d' })],
    });
    expect(body).toBe(
      [
        TIMELINE_MARKER,
        '<!-- tavrin:timeline:settings {"version":1,"autoSort":false,"timeKind":"date"} -->',
        '',
        '## A B',
        '<!-- tavrin:event x -->',
        '- year: 2026-01-01',
        '- cast: Ann',
        '',
        '\\- d',
        '',
      ].join('\n'),
    );
  });
});

describe('timeline reading', () => {
  it('accepts a marker after blanks and with surrounding spaces', () => {
    expect(parseTimeline(`\n\n  ${TIMELINE_MARKER}  \n## a`)!.events).toHaveLength(1);
    expect(parseTimeline(`x\n${TIMELINE_MARKER}`)).toBeUndefined();
  });

  it('keeps broken settings and repeated "when" fields as extra lines', () => {
    const body = [
      TIMELINE_MARKER,
      '<!-- tavrin:timeline:settings {broken -->',
      '<!-- tavrin:timeline:settings {"autoSort":"yes","timeKind":"clock"} -->',
      '## First',
      '- When: 1990',
      '- when: 1991',
      '- Scene: Two',
      '- colour: red',
    ].join('\n');
    const model = parseTimeline(body)!;
    expect(model).toMatchObject({ autoSort: false, timeKind: 'clock', extra: ['<!-- tavrin:timeline:settings {broken -->'] });
    expect(model.events[0]).toMatchObject({ time: '1990', act: 'Two', extra: ['- when: 1991', '- colour: red'] });
    const written = serializeTimeline(model).split('\n');
    // The broken settings line stays, after the fresh one.
    expect(written.slice(1, 3)).toEqual([
      '<!-- tavrin:timeline:settings {"version":1,"autoSort":false,"timeKind":"clock"} -->',
      '<!-- tavrin:timeline:settings {broken -->',
    ]);
  });

  it('gives repeated or missing ids legacy ids', () => {
    const body = [TIMELINE_MARKER, '## A', '<!-- tavrin:event same -->', '## B', '<!-- tavrin:event same -->', '- year: 5', '## C'].join('\n');
    const ids = parseTimeline(body)!.events.map((e) => e.id);
    expect(ids[0]).toBe('same');
    expect(ids[1]).toMatch(/^legacy-1-[0-9a-z]+$/);
    expect(ids[2]).toMatch(/^legacy-2-[0-9a-z]+$/);
    // FNV-1a of the title followed by the time, so the id is stable between reads.
    expect(ids[1]).toBe(`legacy-1-${fnv1aBase36('B5')}`);
  });

  it('keeps blank lines inside a description and trims them at its ends', () => {
    const body = [TIMELINE_MARKER, '## A', '', 'first', '', '- year: 3', '', ''].join('\n');
    expect(parseTimeline(body)!.events[0]).toMatchObject({ time: '', description: 'first\n\n- year: 3' });
  });
});

describe('timeline time keys', () => {
  it.each([
    ['1200 AD', 'number', 1200],
    ['-500BC', 'number', -500],
    ['12.5', 'number', 12.5],
    ['12.5.3', 'number', undefined],
    ['-', 'number', undefined],
    ['  ', 'number', undefined],
    ['7:05', 'clock', 7 * 3600 + 5 * 60],
    ['23:59:59', 'clock', 86399],
    ['24:00', 'clock', undefined],
    ['7:60', 'clock', undefined],
    ['2026-01-02', 'date', Date.UTC(2026, 0, 2)],
    ['2026-02-30', 'date', undefined],
  ])('%s as %s', (time, kind, key) => {
    expect(timelineTimeKey(time, kind)).toBe(key);
  });
});

describe('timeline operations', () => {
  it('reads cast lists with both comma forms', () => {
    expect(timelineCast(' Ann, Bo，Ann ,, Cy ')).toEqual(['Ann', 'Bo', 'Cy']);
    expect(normalizeTimelineCast('Ann，Bo,Ann')).toBe('Ann, Bo');
  });

  it('groups consecutive acts only', () => {
    const events = [event('1', { act: 'I' }), event('2', { act: ' I ' }), event('3', { act: 'II' }), event('4', { act: 'I' })];
    expect(timelineGroups(events).map((g) => [g.id, g.act, g.events.length])).toEqual([
      ['1', 'I', 2],
      ['3', 'II', 1],
      ['4', 'I', 1],
    ]);
  });

  it('sorts keyed events within their slots, leaves unkeyed ones and moves empty times last', () => {
    const model: TimelineModel = {
      autoSort: true,
      timeKind: 'number',
      extra: [],
      events: [
        event('a', { time: '30', act: 'I' }),
        event('b', { time: '', act: 'I' }),
        event('c', { time: '-', act: 'I' }),
        event('d', { time: '10', act: 'I' }),
        event('e', { time: '10', act: 'I' }),
        event('f', { time: '5', act: 'II' }),
        event('g', { time: '1', act: 'II' }),
      ],
    };
    expect(sortTimeline(model).events.map((e) => e.id)).toEqual(['d', 'c', 'e', 'a', 'b', 'g', 'f']);
    const sorted = sortTimeline(model);
    expect(sortTimeline(sorted)).toBe(sorted);
  });

  it('summarises range, acts and cast frequency', () => {
    const events = [
      event('1', { time: '1990', act: 'I', cast: 'Bo, Ann' }),
      event('2', { time: '?', act: 'I', cast: 'Ann' }),
      event('3', { time: '1850 ', cast: 'Cy' }),
    ];
    expect(timelineStats(events, 'number')).toEqual({
      total: 3,
      range: '1850 – 1990',
      acts: 1,
      cast: [
        { name: 'Ann', count: 2 },
        { name: 'Bo', count: 1 },
        { name: 'Cy', count: 1 },
      ],
    });
    expect(timelineStats([event('1', { time: '7' })], 'number').range).toBe('7');
    expect(timelineStats([event('1')], 'number').range).toBe('');
  });

  it('exports groups and events as Markdown', () => {
    const body = serializeTimeline({
      autoSort: false,
      timeKind: 'number',
      extra: [],
      events: [
        event('1', { title: 'Start', time: '1', act: 'I', cast: 'Ann, Bo', description: 'It begins.', extra: ['- mood: calm'] }),
        event('2', { title: '', time: '2', act: 'I' }),
        event('3', { title: 'End', time: '', act: '' }),
      ],
    });
    expect(timelineMarkdown(body)).toBe(
      ['# I', '', '## Start', '', '1 · Ann · Bo', '', 'It begins.', '', '- mood: calm', '', '## 2', '', '2', '', '## End'].join('\n'),
    );
    expect(timelineMarkdown('plain')).toBe('plain');
  });
});
