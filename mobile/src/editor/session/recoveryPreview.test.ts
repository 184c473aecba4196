import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { visibleBodyText } from '@/editor/counts';
import { checkedSnapshot, compareRecovery, snapshotOfBody } from '@/editor/manuscript';
import { exportManuscriptProjection } from '@/editor/markdown';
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

// A paragraph as the editor holds it, written by the Markdown writer the drafts are stored with.
function storedParagraph(text: string): string {
  const empty = snapshotOfBody('');
  const paragraph = { type: 'paragraph', attrs: { id: 'p-1', alignment: 'left', color: 'default', bookmarked: false }, content: text === '' ? [] : [{ type: 'text', text }] };
  return exportManuscriptProjection(checkedSnapshot({ ...empty, doc: { ...empty.doc, content: [paragraph] } })).body;
}

describe('what the recovery prompt shows of a paragraph the writer typed', () => {
  it.each([
    ['a trailing space', 'The lamp '],
    ['leading spaces', '   The lamp'],
    ['a tab', 'one\ttwo'],
    ['Markdown punctuation', '*not emphasis* _nor this_ `nor code` # 1. [a](b) ~~x~~ ==y== \\'],
    ['what looks like a tag or a reference', '<b>bold</b> &amp; &#32; &copy;'],
    ['Korean with a trailing ideographic space', '바다가 보인다.\u3000'],
  ])('%s reads as typed', (_name, text) => {
    const body = storedParagraph(text);
    expect(visibleBodyText(body)).toBe(text);
    expect(compareRecovery(visibleBodyText(storedParagraph('')), visibleBodyText(body)).recovery).toBe(text);
  });

  it('reads back any typed line as typed', () => {
    const line = fc.string({ unit: fc.constantFrom('a', '가', ' ', '\t', '*', '_', '`', '#', '&', ';', '#', '<', '>', '\\', '[', ']', '~', '=', '|', '!', '1', '.', '-', '\u3000', '\u00a0') });
    fc.assert(fc.property(line, (text) => {
      expect(visibleBodyText(storedParagraph(text))).toBe(text);
    }), { numRuns: 300 });
  });
});
