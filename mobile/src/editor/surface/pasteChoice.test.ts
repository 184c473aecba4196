// @vitest-environment happy-dom
import { DOMParser as ProseParser, Slice } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose';
import { pasteChoice } from './pasteChoice';

function sliceOf(html: string): Slice {
  const element = document.createElement('div');
  element.innerHTML = html;
  return ProseParser.fromSchema(proseSchema).parseSlice(element);
}

describe('pasteChoice', () => {
  it.each([
    ['plain paragraphs matching the text', '<p>One</p><p>Two</p>', 'One\nTwo', true, false, 'inline-slice'],
    ['plain paragraphs whose text differs from the plain text', '<p>One</p><p>Two</p>', 'One\n\nTwo', true, false, 'plain'],
    ['Windows line ends read as one', '<p>One</p><p>Two</p>', 'One\r\nTwo', true, false, 'inline-slice'],
    ['a table', '<table><tr><td>a</td></tr></table>', 'a', true, false, 'slice'],
    ['rich marks with plain text', '<p><strong>Bold</strong></p><ul><li>item</li></ul>', 'Bold\nitem', true, false, 'plain'],
    ['rich content without plain text', '<ul><li>item</li></ul>', '', true, false, 'slice'],
    ['inside a code block', '<p>One</p>', 'One', true, true, 'plain'],
    ['without rich tools', '<table><tr><td>a</td></tr></table>', 'a', false, false, 'plain'],
  ])('%s', (_name, html, plain, richTools, inCodeBlock, choice) => {
    expect(pasteChoice({ slice: sliceOf(html), plain, richTools, inCodeBlock })).toBe(choice);
  });

  it('pastes plain text when the clipboard holds no HTML', () => {
    expect(pasteChoice({ slice: null, plain: 'x', richTools: true, inCodeBlock: false })).toBe('plain');
  });
});
