// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { br, docOf, marked, node, para } from '@/editor/prose/testing';
import type { BookCharacter } from '@/records';
import { emphasizeProseDialogues, presentProseDialogues } from './previewDialogues';
import { renderProsePreview } from './previewRender';

const ann: BookCharacter = { id: 'ann', name: 'Ann Lee', alias: 'ann' };
const bo: BookCharacter = { id: 'bo', name: 'Bo', alias: 'bo', previousAliases: ['bob'] };
const STYLE = { fontWeight: '600', color: 'rgb(50, 68, 84)' };

/** The paragraph as a short form: speakers as [id], emphasised runs as {text}, line breaks as "|". */
function shape(paragraph: Element): string {
  let out = '';
  const walk = (parent: Node) => {
    for (const child of parent.childNodes) {
      if (child instanceof Text) out += child.data;
      else if (child instanceof HTMLElement) {
        const portrait = child.querySelector('[data-character-portrait]');
        if (child.dataset.characterAlias !== undefined) out += portrait ? `[${portrait.getAttribute('data-character-portrait')}]` : child.textContent;
        else if (child.tagName === 'BR') out += '|';
        else if (child.dataset.dialogueEmphasis === 'true') {
          if (child.parentElement !== paragraph) out += '(nested!)';
          out += '{';
          walk(child);
          out += '}';
        } else walk(child);
      }
    }
  };
  walk(paragraph);
  return out;
}

function present(html: string): string {
  const root = document.createElement('div');
  root.innerHTML = html;
  presentProseDialogues(root, [ann, bo]);
  emphasizeProseDialogues(root, STYLE);
  return [...root.querySelectorAll('p, pre, td')].map(shape).join(' / ');
}

describe('dialogue in the preview', () => {
  it.each([
    ['a line naming a character', '<p>:ann Hello there.</p>', '[ann]{Hello there.}'],
    ['the bracket form and a former alias', '<p>(:bob) Yes.</p>', '[bo]{Yes.}'],
    ['each line of a paragraph', '<p>:ann Hi.<br>:bo Hey.<br>Silence.</p>', '[ann]{Hi.}|[bo]{Hey.}|Silence.'],
    ['leading blanks kept before the portrait', '<p>  :ann Hi.</p>', '  [ann]{Hi.}'],
    ['an unknown alias stays text', '<p>:cy Who?</p>', ':cy Who?'],
    ['a token in inline code stays text', '<p><code>:ann</code> Hi.</p>', ':ann Hi.'],
    ['code blocks and tables are left alone', '<pre><p>:ann Hi.</p></pre><table><tr><td><p>:ann Hi.</p></td></tr></table>', ':ann Hi. / :ann Hi. / :ann Hi. / :ann Hi.'],
    ['a token split by formatting', '<p><em>:an</em>n Hi.</p>', '[ann]{Hi.}'],
    ['a spoken line inside emphasis is lifted out, keeping the emphasis', '<p><em>:ann Hi.<br>after</em></p>', '[ann]{Hi.}|after'],
    ['a token mid-line is not a speaker', '<p>She said :ann Hi.</p>', 'She said :ann Hi.'],
  ])('%s', (_name, html, expected) => {
    expect(present(html)).toBe(expected);
  });

  it('keeps the emphasis formatting inside the lifted span and leaves no element empty', () => {
    const root = document.createElement('div');
    root.innerHTML = '<p><strong>:ann Hi <em>you</em>.<br>after</strong></p>';
    presentProseDialogues(root, [ann]);
    emphasizeProseDialogues(root, STYLE);
    const paragraph = root.querySelector('p') as HTMLElement;
    const spoken = paragraph.querySelector('[data-dialogue-emphasis]') as HTMLElement;
    expect(spoken.parentElement).toBe(paragraph);
    expect(spoken.innerHTML).toBe('<strong>Hi <em>you</em>.</strong>');
    expect(spoken.style.fontWeight).toBe('600');
    expect([...paragraph.querySelectorAll('*')].filter((element) => element.childNodes.length === 0 && !['BR', 'IMG'].includes(element.tagName))).toEqual([]);
  });

  it('gives no emphasis when the style sets neither weight nor colour', () => {
    const root = document.createElement('div');
    root.innerHTML = '<p>:ann Hi.</p>';
    presentProseDialogues(root, [ann]);
    emphasizeProseDialogues(root, {});
    expect(shape(root.querySelector('p') as Element)).toBe('[ann]Hi.');
  });

  it('renders a document with its annotations after it and speakers of the text as portraits only', () => {
    const doc = docOf([
      para('a', 'Plain ', marked('bold', ['strong']), node('annotation', { id: 'n1', label: '1' })),
      para('b', ':ann Hi.', br(), node('character', { alias: 'bo' }), ' Hey.'),
    ], { annotations: { n1: 'A note.' } });
    const root = document.createElement('div');
    renderProsePreview(root, doc, { characters: [ann, bo], dialogueStyle: STYLE });
    const paragraphs = [...root.querySelectorAll('p')];
    expect(paragraphs.map((paragraph) => shape(paragraph))).toEqual(['Plain bold1', '[ann]{Hi.}|[bo]{ Hey.}', '[^n1]: A note.']);
    expect(root.querySelector('strong')?.textContent).toBe('bold');
    expect(root.querySelector('[data-block-id="b"]')).not.toBeNull();
    expect(root.querySelector('[data-character-alias="bo"]')?.textContent).toBe('●');
  });
});
