import { isValidDate, midnightUtc } from './dates';
import { fnv1aBase36 } from './hashes';
import { cleanLine, commentSafeJson, isBlank, splitLines, tryParseJson } from './text';

/** First line of every timeline body (after leading white space, trimmed). */
export const TIMELINE_MARKER = '<!--tavrin:timeline-->';

/** How the times of a timeline are read when sorting. */
export type TimelineTimeKind = 'number' | 'date' | 'clock';

/** One event of a timeline. */
export interface TimelineEvent {
  readonly id: string;
  readonly time: string;
  readonly title: string;
  readonly act: string;
  readonly cast: string;
  readonly description: string;
  /** Field lines of this event that the format does not know, verbatim. */
  readonly extra: readonly string[];
}

/** A timeline document. */
export interface TimelineModel {
  readonly events: readonly TimelineEvent[];
  readonly autoSort: boolean;
  readonly timeKind: TimelineTimeKind;
  readonly extra: readonly string[];
}

/** Consecutive events that share one act. */
export interface TimelineGroup {
  readonly id: string;
  readonly act: string;
  readonly events: readonly TimelineEvent[];
}

/** Summary figures of a timeline. */
export interface TimelineStats {
  readonly total: number;
  readonly range: string;
  readonly acts: number;
  readonly cast: readonly { readonly name: string; readonly count: number }[];
}

const SETTINGS_PREFIX = '<!-- tavrin:timeline:settings ';
const EVENT_ID = /^<!-- tavrin:event ([A-Za-z0-9-]+) -->$/;
const FIELD_LINE = /^- ([A-Za-z][A-Za-z0-9_-]*):\s*(.*)$/;
const ESCAPED_START = /^\\(?=\\|## |- |<!--)/;
const NEEDS_ESCAPE = /^(?:\\|## |- |<!--)/;
const TIME_KINDS: readonly TimelineTimeKind[] = ['number', 'date', 'clock'];

/** A timeline with no events, no auto-sort, number times and no extra lines. */
export function emptyTimeline(): TimelineModel {
  return { events: [], autoSort: false, timeKind: 'number', extra: [] };
}

/** A new, empty event with a fresh id. */
export function newTimelineEvent(): TimelineEvent {
  return { id: crypto.randomUUID(), time: '', title: '', act: '', cast: '', description: '', extra: [] };
}

interface EventDraft {
  id: string;
  time: string;
  title: string;
  act: string;
  cast: string;
  extra: string[];
  description: string[] | undefined;
}

function readField(event: EventDraft, line: string): boolean {
  const field = FIELD_LINE.exec(line);
  if (!field) return false;
  const [, key, value] = field;
  switch (key.toLowerCase()) {
    case 'year':
    case 'time':
      event.time = value;
      break;
    case 'when':
      if (event.time === '') event.time = value;
      else event.extra.push(line);
      break;
    case 'act':
    case 'scene':
      event.act = value;
      break;
    case 'cast':
      event.cast = value;
      break;
    default:
      event.extra.push(line);
  }
  return true;
}

function finishEvent(event: EventDraft, events: TimelineEvent[]): void {
  const taken = event.id !== '' && events.some((other) => other.id === event.id);
  const id = event.id !== '' && !taken ? event.id : `legacy-${events.length}-${fnv1aBase36(event.title + event.time)}`;
  const description = (event.description ?? []).join('\n').replace(/^\n+|\n+$/g, '');
  events.push({ id, time: event.time, title: event.title, act: event.act, cast: event.cast, description, extra: event.extra });
}

/** Reads a timeline body; undefined when the body is not a timeline. Never throws. */
export function parseTimeline(body: string): TimelineModel | undefined {
  const lines = splitLines(body.trimStart());
  if (lines[0].trim() !== TIMELINE_MARKER) return undefined;
  let autoSort = false;
  let timeKind: TimelineTimeKind = 'number';
  const extra: string[] = [];
  const events: TimelineEvent[] = [];
  let event: EventDraft | undefined;
  for (const line of lines.slice(1)) {
    if (line.startsWith('## ')) {
      if (event) finishEvent(event, events);
      event = { id: '', time: '', title: line.slice(3), act: '', cast: '', extra: [], description: undefined };
    } else if (!event) {
      if (line.startsWith(SETTINGS_PREFIX)) {
        // The JSON stands between the 30-character prefix and the 4-character " -->" (code points).
        const parsed = tryParseJson(Array.from(line).slice(SETTINGS_PREFIX.length, -4).join(''));
        if (!parsed) extra.push(line);
        else {
          const settings = parsed.value as { autoSort?: unknown; timeKind?: unknown } | null;
          autoSort = settings?.autoSort === true;
          const kind = TIME_KINDS.find((k) => k === settings?.timeKind);
          if (kind) timeKind = kind;
        }
      } else if (line.trim() !== '') extra.push(line);
    } else if (event.description) {
      event.description.push(line.replace(ESCAPED_START, ''));
    } else if (line.trim() === '') {
      continue;
    } else {
      const id = EVENT_ID.exec(line);
      if (id) event.id = id[1];
      else if (!readField(event, line)) event.description = [line.replace(ESCAPED_START, '')];
    }
  }
  if (event) finishEvent(event, events);
  return { events, autoSort, timeKind, extra };
}

/** Writes a timeline body; the parser reads it back to the same model. */
export function serializeTimeline(model: TimelineModel): string {
  const settings = { version: 1, autoSort: model.autoSort, timeKind: model.timeKind };
  const lines = [TIMELINE_MARKER, `${SETTINGS_PREFIX}${commentSafeJson(settings)} -->`, ...model.extra];
  for (const event of model.events) {
    lines.push('', `## ${cleanLine(event.title)}`, `<!-- tavrin:event ${event.id} -->`, `- year: ${cleanLine(event.time)}`);
    if (!isBlank(event.act)) lines.push(`- act: ${cleanLine(event.act)}`);
    if (!isBlank(event.cast)) lines.push(`- cast: ${cleanLine(event.cast)}`);
    lines.push(...event.extra, '');
    for (const line of event.description.split('\n')) lines.push(NEEDS_ESCAPE.test(line) ? `\\${line}` : line);
  }
  return `${lines.join('\n')}\n`;
}

/** Names of a cast text: split at "," and "，", trimmed, empty and repeated names dropped. */
export function timelineCast(text: string): string[] {
  const names = text.split(/[,\uFF0C]/).map((name) => name.trim());
  return [...new Set(names.filter((name) => name !== ''))];
}

/** The cast text rewritten as its names joined by ", ". */
export function normalizeTimelineCast(text: string): string {
  return timelineCast(text).join(', ');
}

/** Sort key of a time under a time kind; undefined when the time gives none. */
export function timelineTimeKey(time: string, timeKind: string): number | undefined {
  const text = time.trim();
  if (text === '') return undefined;
  if (timeKind === 'clock') {
    const clock = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(text);
    if (!clock) return undefined;
    const [hours, minutes, seconds] = [Number(clock[1]), Number(clock[2]), Number(clock[3] ?? '0')];
    if (hours > 23 || minutes > 59 || seconds > 59) return undefined;
    return hours * 3600 + minutes * 60 + seconds;
  }
  if (timeKind === 'date') return isValidDate(text) ? midnightUtc(text) : undefined;
  const number = /^-?\d+(?:\.\d+)?(?=$|\s|[^\d.])/.exec(text);
  return number ? Number(number[0]) : undefined;
}

/** Runs of consecutive events with equal trimmed acts, each named by its first event's id. */
export function timelineGroups(events: readonly TimelineEvent[]): TimelineGroup[] {
  const groups: { id: string; act: string; events: TimelineEvent[] }[] = [];
  for (const event of events) {
    const act = event.act.trim();
    const last = groups[groups.length - 1];
    if (last && last.act === act) last.events.push(event);
    else groups.push({ id: event.id, act, events: [event] });
  }
  return groups;
}

function sortGroup(events: readonly TimelineEvent[], timeKind: string): TimelineEvent[] {
  const timed = events.filter((event) => event.time.trim() !== '');
  const untimed = events.filter((event) => event.time.trim() === '');
  const keyed = timed
    .map((event, index) => ({ event, index, key: timelineTimeKey(event.time, timeKind) }))
    .filter((entry): entry is { event: TimelineEvent; index: number; key: number } => entry.key !== undefined);
  // Keyed events trade places among their own slots; unkeyed ones never move.
  const sorted = [...keyed].sort((a, b) => a.key - b.key || a.index - b.index);
  const result = [...timed];
  keyed.forEach((slot, i) => {
    result[slot.index] = sorted[i].event;
  });
  return [...result, ...untimed];
}

/** The model with each act group's events ordered by time; group order is kept. */
export function sortTimeline(model: TimelineModel): TimelineModel {
  const events = timelineGroups(model.events).flatMap((group) => sortGroup(group.events, model.timeKind));
  return events.every((event, i) => event === model.events[i]) ? model : { ...model, events };
}

/** Totals, time range, named acts and cast frequency of a list of events. */
export function timelineStats(events: readonly TimelineEvent[], timeKind: string): TimelineStats {
  let low: { key: number; time: string } | undefined;
  let high: { key: number; time: string } | undefined;
  const counts = new Map<string, number>();
  for (const event of events) {
    const key = timelineTimeKey(event.time, timeKind);
    if (key !== undefined) {
      if (!low || key < low.key) low = { key, time: event.time.trim() };
      if (!high || key > high.key) high = { key, time: event.time.trim() };
    }
    for (const name of timelineCast(event.cast)) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  const range = !low || !high ? '' : low.time === high.time ? low.time : `${low.time} – ${high.time}`;
  const cast = [...counts]
    .map(([name, count], order) => ({ name, count, order }))
    .sort((a, b) => b.count - a.count || a.order - b.order)
    .map(({ name, count }) => ({ name, count }));
  const acts = timelineGroups(events).filter((group) => group.act !== '').length;
  return { total: events.length, range, acts, cast };
}

function eventMarkdown(event: TimelineEvent): string {
  const time = event.time.trim();
  const heading = event.title.trim() !== '' ? event.title : time;
  const parts = [
    heading !== '' ? `## ${heading}` : '',
    [time, ...timelineCast(event.cast)].filter((part) => part !== '').join(' · '),
    event.description,
    event.extra.join('\n'),
  ];
  return parts.filter((part) => part !== '').join('\n\n');
}

/** Markdown of a timeline body for export; other bodies are returned unchanged. */
export function timelineMarkdown(body: string): string {
  const model = parseTimeline(body);
  if (!model) return body;
  return timelineGroups(model.events)
    .map((group) => {
      const blocks = group.events.map(eventMarkdown);
      return (group.act !== '' ? [`# ${group.act}`, ...blocks] : blocks).join('\n\n');
    })
    .join('\n\n');
}
