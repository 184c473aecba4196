import { describe, expect, it } from 'vitest';
import { isOpenableLink } from './externalLinks';
import { combinedSaveState, saveLabelKey } from './saveState';

describe('combinedSaveState', () => {
  it.each([
    ['saved', 'saved', 'saved'],
    ['saved', 'pending', 'pending'],
    ['saved', 'saving', 'saving'],
    ['saving', 'saved', 'saving'],
    ['pending', 'saved', 'pending'],
    ['error', 'saved', 'error'],
    ['saved', 'error', 'error'],
    ['saving', 'error', 'error'],
  ] as const)('draft %s and surface %s show %s', (phase, surface, shown) => {
    expect(combinedSaveState(phase, surface)).toBe(shown);
  });

  it('labels an error as such and everything unfinished as saving', () => {
    expect(['saved', 'pending', 'saving', 'error'].map((state) => saveLabelKey(state as 'saved'))).toEqual([
      'reading.saved', 'reading.saving', 'reading.saving', 'editorV2Draft.readError',
    ]);
  });
});

describe('isOpenableLink', () => {
  it.each([
    ['https://example.com/a?b', true],
    ['HTTP://EXAMPLE.COM', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['mailto:someone@example.com', false],
    ['//example.com', false],
    ['not a link', false],
  ])('%s', (href, openable) => {
    expect(isOpenableLink(href)).toBe(openable);
  });
});
