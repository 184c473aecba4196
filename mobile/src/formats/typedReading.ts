import { parseCast } from './cast';
import type { CardDocument } from './cardDocument';
import { parseDiary, type DiaryModel } from './diary';
import { recognizeWritingType } from './recognizeWritingType';
import { parseScheduler } from './scheduler';
import { parseTimeline, type TimelineModel } from './timeline';
import { parseWorld } from './world';

/** A body that reads in a typed view, with what that view draws. */
export type TypedReading =
  | { kind: 'world'; data: CardDocument }
  | { kind: 'cast'; data: CardDocument }
  | { kind: 'timeline'; data: TimelineModel }
  | { kind: 'scheduler' }
  | { kind: 'diary'; data: DiaryModel };

/**
 * The typed view a body reads in, tried as world, cast, timeline, scheduler and diary in that order;
 * nothing when it reads as Markdown.
 */
export function typedReading(body: string): TypedReading | undefined {
  const world = parseWorld(body);
  if (world) return { kind: 'world', data: world };
  const cast = parseCast(body);
  if (cast) return { kind: 'cast', data: cast };
  const type = recognizeWritingType(body);
  const timeline = type === 'timeline' ? parseTimeline(body) : undefined;
  if (timeline) return { kind: 'timeline', data: timeline };
  if (type === 'scheduler' && parseScheduler(body)) return { kind: 'scheduler' };
  const diary = type === 'diary' ? parseDiary(body) : undefined;
  return diary ? { kind: 'diary', data: diary } : undefined;
}
