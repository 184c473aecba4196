/** The part of the day a greeting belongs to. */
export type GreetingPeriod = 'morning' | 'afternoon' | 'evening';

/** Morning before 12 h, afternoon before 18 h, else evening. */
export function greetingPeriod(hour: number): GreetingPeriod {
  if (hour < 12) return 'morning';
  return hour < 18 ? 'afternoon' : 'evening';
}

/** How many prompts each period has. */
export const GREETING_PROMPTS = 6;

/**
 * The index (0–5) of the next greeting prompt: the first at random, each later one
 * (previous + 1 + ⌊5 × random⌋) mod 6, so it never repeats the previous one.
 */
export function nextGreetingPrompt(previous: number | undefined, random: () => number = Math.random): number {
  if (previous === undefined) return Math.floor(random() * GREETING_PROMPTS) % GREETING_PROMPTS;
  return (previous + 1 + Math.floor((GREETING_PROMPTS - 1) * random())) % GREETING_PROMPTS;
}
