import { describe, expect, it } from 'vitest';
import { isManuscriptName } from '@/records';
import { limitManuscriptName, normalizeManuscriptName } from './manuscriptName';

const family = '👨‍👩‍👧'; // one grapheme cluster of 8 UTF-16 code units

describe('manuscript names', () => {
  it.each([
    ['a short name', 'Second draft', 'Second draft'],
    ['120 letters, cut to 100', 'a'.repeat(120), 'a'.repeat(100)],
    ['100 clusters that need more than 100 code units, cut to what is stored', family.repeat(100), family.repeat(12)],
    ['combining marks kept with their letter', `${'e\u0301'.repeat(60)}`, 'e\u0301'.repeat(50)],
  ])('limits %s', (_case, typed, kept) => {
    expect(limitManuscriptName(typed)).toBe(kept);
    expect(isManuscriptName(kept)).toBe(true);
  });

  it('trims before it limits, and keeps a blank name blank', () => {
    expect(normalizeManuscriptName(`   ${'b'.repeat(105)} `)).toBe('b'.repeat(100));
    expect(normalizeManuscriptName(' \n ')).toBe('');
  });
});
