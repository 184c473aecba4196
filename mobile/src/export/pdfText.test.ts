import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { markdownToPlainText } from '@/editor/markdown';
import { markdownToStyledLines } from './pdfText';

const plainOf = (markdown: string) => markdownToStyledLines(markdown).map((line) => line.map((span) => span.text).join('')).join('\n');
const styled = (markdown: string) => markdownToStyledLines(markdown).map((line) => line.map(({ text, bold, italic }) => `${bold ? 'B' : ''}${italic ? 'I' : ''}:${text}`));

describe('markdownToStyledLines', () => {
  it.each([
    ['# Harbour\n\nThe ferry was **late** and *quiet*.', [['B:Harbour'], [':The ferry was ', 'B:late', ': and ', 'I:quiet', ':.']]],
    ['## 바다 *밤*\n\n***둘 다***', [['B:바다 ', 'BI:밤'], ['BI:둘 다']]],
    ['line one\nline two', [[':line one'], [':line two']]],
    ['> quoted **word**\n\n- item *one*\n- item two', [[':quoted ', 'B:word'], [], [':item ', 'I:one'], [], [':item two']]],
    ['```\n**not bold**\n```', [[':**not bold**']]],
    ['', []],
  ])('%j', (markdown, lines) => {
    expect(styled(markdown)).toEqual(lines);
  });

  it('reads the same text as the plain text of a body, line for line', () => {
    const piece = fc.constantFrom('word', '한글', '日本', ' ', '  ', '\n', '\n\n', '*', '**', '_', '# ', '> ', '- ', '1. ', '`', '\\', '~~', '[x](y)', '|', '---');
    fc.assert(fc.property(fc.array(piece, { maxLength: 40 }), (parts) => {
      const markdown = parts.join('');
      expect(plainOf(markdown)).toBe(markdownToPlainText(markdown));
    }), { numRuns: 400 });
  });
});
