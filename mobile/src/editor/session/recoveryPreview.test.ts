import { describe, expect, it } from 'vitest';
import { RECOVERY_PREVIEW_UNITS, recoveryPreview } from './recoveryPreview';

describe('recoveryPreview', () => {
  it.each([
    ['a stored trailing space shows as a space, not its escape', 'The lamp&#32;', 'The lamp'],
    ['a space inside stays', 'one&#32; two', 'one  two'],
    ['markers and comments go, line breaks stay', '# Harbour\n\n**Calm** water\\\nagain\n\n* <!-- tavrin:block -->', 'Harbour\n\nCalm water\nagain'],
    ['a table cell line feed is a line feed', '| a&#10;b |\n| --- |', 'a\nb'],
  ])('%s', (_name, body, shown) => {
    expect(recoveryPreview(body)).toBe(shown);
  });

  it('keeps the first 240 code units and never half of a surrogate pair', () => {
    const body = `${'a'.repeat(RECOVERY_PREVIEW_UNITS - 1)}🙂 and more`;
    expect(recoveryPreview(body)).toBe('a'.repeat(RECOVERY_PREVIEW_UNITS - 1));
    expect(recoveryPreview('b'.repeat(300))).toHaveLength(RECOVERY_PREVIEW_UNITS);
  });
});
