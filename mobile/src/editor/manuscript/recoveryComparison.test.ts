import { describe, expect, it } from 'vitest';
import { compareRecovery } from './recoveryComparison';

describe('a recovery beside the saved text', () => {
  it.each([
    { name: 'the same text', saved: 'One two.', recovery: 'One two.', onlyAdds: true, passages: ['One two.', 'One two.'] },
    { name: 'typing at the end', saved: 'One two.', recovery: 'One two. Three', onlyAdds: true, passages: ['One two.', 'One two. Three'] },
    { name: 'words put in the middle', saved: 'One three.', recovery: 'One two three.', onlyAdds: true, passages: ['One three.', 'One two three.'] },
    { name: 'a word taken out', saved: 'One two three.', recovery: 'One three.', onlyAdds: false, passages: ['One two three.', 'One three.'] },
    { name: 'a word replaced', saved: 'The grey sea.', recovery: 'The green sea.', onlyAdds: false, passages: ['The grey', 'The green'] },
    { name: 'an older text without the last words', saved: 'Kept and saved', recovery: 'Kept', onlyAdds: false, passages: ['Kept and saved', 'Kept'] },
    { name: 'characters beyond one unit', saved: 'a🙂b', recovery: 'a🙃b', onlyAdds: false, passages: ['a🙂b', 'a🙃b'] },
  ])('$name', ({ saved, recovery, onlyAdds, passages }) => {
    const comparison = compareRecovery(saved, recovery);
    expect(comparison.onlyAdds).toBe(onlyAdds);
    expect([comparison.saved, comparison.recovery]).toEqual(passages);
  });

  it('shows a little of the text before a difference far into a long text, and cuts a long passage', () => {
    const lead = 'x'.repeat(1000);
    const comparison = compareRecovery(`${lead}${'s'.repeat(500)}`, `${lead}${'r'.repeat(500)}`);
    expect(comparison.onlyAdds).toBe(false);
    expect(comparison.saved).toBe(`…${'x'.repeat(40)}${'s'.repeat(200)}…`);
    expect(comparison.recovery).toBe(`…${'x'.repeat(40)}${'r'.repeat(200)}…`);
  });

  it('never cuts between the halves of a character', () => {
    const comparison = compareRecovery('', '🙂'.repeat(150));
    expect(comparison.recovery.endsWith('🙂…')).toBe(true);
    expect(comparison.recovery).not.toMatch(/[\uD800-\uDBFF]…/);
  });
});
