import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { allowedPersonalAIUrl } from './personalDestination';

// The same table drives the shell's destination check, so both sides judge every URL alike.
interface DestinationCase {
  url: string;
  method: string;
  web: boolean | 'throws';
  note?: string;
}
const table = JSON.parse(
  readFileSync(new URL('../../../src/personal_ai/tests/destination_cases.json', import.meta.url), 'utf8'),
) as { destinations: DestinationCase[] };

describe('allowedPersonalAIUrl', () => {
  it('has a shared table to read', () => {
    expect(table.destinations.length).toBeGreaterThan(50);
  });

  it.each(table.destinations.map((c) => [JSON.stringify(c.url), c] as const))('%s', (_name, c) => {
    if (c.web === 'throws') {
      expect(() => allowedPersonalAIUrl(c.url)).toThrow(TypeError);
    } else {
      expect(allowedPersonalAIUrl(c.url)).toBe(c.web);
    }
  });
});
