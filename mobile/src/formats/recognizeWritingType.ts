import { parseCast } from './cast';
import { parseDiary } from './diary';
import { parseScheduler } from './scheduler';
import { parseTimeline } from './timeline';
import { parseWorld } from './world';
import type { StructuredWritingType } from './writingTypes';

const RECOGNIZERS: readonly [StructuredWritingType, (body: string) => unknown][] = [
  ['diary', parseDiary],
  ['world', parseWorld],
  ['characters', parseCast],
  ['timeline', parseTimeline],
  ['scheduler', parseScheduler],
];

/**
 * The structured writing type of a body, trying the parsers in the order diary, world, cast,
 * timeline, scheduler; undefined for an ordinary document.
 */
export function recognizeWritingType(body: string): StructuredWritingType | undefined {
  return RECOGNIZERS.find(([, parse]) => parse(body) !== undefined)?.[0];
}
