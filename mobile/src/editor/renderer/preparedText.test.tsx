// @vitest-environment happy-dom
import fc from 'fast-check';
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { sanitizeMarkdown } from '@/editor/markdown/sanitize';
import { useTestRoot } from '@/testing/reactRoot';
import { LinkPreviewScopeContext } from './linkPreviewScope';
import { PreparedReadingParagraph } from './PreparedReadingParagraph';
import { prepareReadingText, preparedReadingRuns, splitPreparedReadingText } from './preparedText';
import { ReadingImagesContext, type ReadingImages } from './readingImages';
import { SafeMarkdown } from './SafeMarkdown';

describe('prepareReadingText', () => {
  it.each([
    ['plain text, trailing space dropped', 'The tide came in.  ', [{ kind: 'paragraph', text: 'The tide came in.', spans: [] }]],
    ['bold inside italic', '*a **b** c*', [{ kind: 'paragraph', text: 'a b c', spans: [
      { start: 0, end: 2, italic: true }, { start: 2, end: 3, italic: true, bold: true }, { start: 3, end: 5, italic: true },
    ] }]],
    ['a highlight without a colour is yellow; a colour and a highlight together', '==a== =={text:#AA3300}=={green}b====', [{ kind: 'paragraph', text: 'a b', spans: [
      { start: 0, end: 1, highlight: '#FFF0A6' }, { start: 2, end: 3, highlight: '#C8EAC1', color: '#AA3300' },
    ] }]],
    ['a link and code', 'see [the `map`](https://a.example.com/m)', [{ kind: 'paragraph', text: 'see the map', spans: [
      { start: 4, end: 8, href: 'https://a.example.com/m' }, { start: 8, end: 11, href: 'https://a.example.com/m', code: true },
    ] }]],
    ['a heading and a line break', '## Harbour *wall*', [{ kind: 'heading', level: 2, text: 'Harbour wall', spans: [{ start: 8, end: 12, italic: true }] }]],
    ['list markers count from the start, only on an item\'s first paragraph', '3. one\n4. two\n\n   more', [
      { kind: 'list', marker: '3.', text: 'one', spans: [] }, { kind: 'list', marker: '4.', text: 'two', spans: [] }, { kind: 'list', text: 'more', spans: [] },
    ]],
    ['a task shows its glyph and no marker', '- [x] done\n- *open*', [
      { kind: 'list', marker: '', text: '☑ done', spans: [] }, { kind: 'list', marker: '•', text: 'open', spans: [{ start: 0, end: 4, italic: true }] },
    ]],
    ['a quote and a rule', '> *said*\n\n---', [{ kind: 'quote', text: 'said', spans: [{ start: 0, end: 4, italic: true }] }, { kind: 'rule', text: '', spans: [] }]],
    ['an image ends its paragraph', 'a *b* ![c](attachment:p1 "Cap") d', [
      { kind: 'paragraph', text: 'a b ', spans: [{ start: 2, end: 3, italic: true }] },
      { kind: 'image', text: '', spans: [], image: { src: 'attachment:p1', alt: 'c', caption: 'Cap' } },
      { kind: 'paragraph', text: ' d', spans: [] },
    ]],
  ])('%s', (_name, text, paragraphs) => {
    expect(prepareReadingText(text)).toEqual(paragraphs);
  });

  it.each([
    ['a note reference', 'a[^n1] *b*'],
    ['a fence', '*a*\n```\ncode\n```'],
    ['an indented fence', '*a*\n  ~~~\ncode'],
    ['indented code', '*a*\n\n    code'],
    ['a fence behind a list marker', '1. ~~~~tide~~~~ *a*'],
    ['indented code behind a quote marker', '> *a*\n>\n>     code'],
    ['a tab at a line start', '*a*\n\tb'],
    ['a reference definition', '*a*\n\n[x]: https://a.example.com'],
    ['an underlined heading', 'Title *a*\n---'],
    ['a table', '| *a* | b |\n| --- | --- |'],
    ['an address in angle brackets', '*a* <https://a.example.com>'],
    ['one indented list item', '  - *a*'],
    ['one item with a parenthesis', '3) *a*'],
    ['a list in a quote', '> - *a*'],
    ['a list in a list', '- *a*\n  - b'],
    ['a heading in a list', '- # *a*'],
    ['a picture inside a link', '[![a](attachment:p)](https://a.example.com)'],
  ])('leaves %s to the general path', (_name, text) => {
    expect(prepareReadingText(text)).toBeUndefined();
  });

  it('cuts spans with the paragraph and finds a hit across pieces of one paragraph', () => {
    const [paragraph] = prepareReadingText(`**${'a'.repeat(300)}** ${'b'.repeat(280)} lighthouse`)!;
    const pieces = splitPreparedReadingText(paragraph, 300);
    expect(pieces.map((piece) => [piece.textOffset, piece.text.length, piece.continuation, piece.last])).toEqual([[0, 300, undefined, false], [300, 292, true, undefined]]);
    expect(pieces[1].spans).toEqual([]);
    expect(preparedReadingRuns(pieces[1], 'LIGHTHOUSE', false).filter((run) => run.highlighted).map((run) => run.text)).toEqual(['lighthouse']);
    // A hit across the cut shows on both sides of it.
    const runs = (index: number) => preparedReadingRuns(pieces[index], 'a b', false).map((run) => [run.text.length, run.bold ?? false, run.highlighted]);
    expect(runs(0)).toEqual([[299, true, false], [1, true, true]]);
    expect(runs(1)[0]).toEqual([2, false, true]);
  });
});

// What a reader sees of a rendered block: per text box (heading level, quote, list item or paragraph), its text cut
// into runs of one style each (bold, italic, struck, code, link target, colour, highlight), and the pictures in order.
function readerView(root: HTMLElement): string[] {
  const out: string[] = [];
  let box: Element | undefined;
  let line = '';
  let style = '';
  const flush = () => {
    if (line !== '') out.push(line);
    line = '';
    style = '';
    box = undefined;
  };
  const walker = root.ownerDocument.createTreeWalker(root, 0x1 | 0x4);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    if (node.nodeType === 1) {
      const picture = (node as HTMLElement).dataset.picture;
      if (picture !== undefined) {
        flush();
        out.push(`picture ${picture}`);
      }
      continue;
    }
    const text = node.textContent ?? '';
    if (text === '') continue;
    let element = node.parentElement!;
    // Nested marks of one kind look as one; of colours and highlights the innermost shows.
    const styles = new Set<string>();
    let mark: string | undefined;
    let color: string | undefined;
    while (element.style.display !== 'block') {
      const tag = element.tagName.toLowerCase();
      if (tag === 'strong' || tag === 'em' || tag === 's' || tag === 'code') styles.add(tag);
      else if (tag === 'a') styles.add(`a ${element.dataset.annotationReference ?? element.getAttribute('href') ?? 'inert'}`);
      else if (tag === 'mark') mark ??= `mark ${element.style.background}`;
      else if (element.style.color !== '') color ??= `color ${element.style.color}`;
      element = element.parentElement!;
    }
    if (mark !== undefined) styles.add(mark);
    if (color !== undefined) styles.add(color);
    if (element !== box) {
      flush();
      box = element;
      const heading = element.closest('[role="heading"]');
      const kind = element.getAttribute('aria-hidden') === 'true' ? 'marker'
        : heading ? `h${heading.getAttribute('aria-level')}` : element.closest('blockquote') ? 'quote' : element.closest('[role="listitem"]') ? 'item' : 'p';
      line = `${kind}:`;
    }
    const current = [...styles].sort().join('+');
    if (current !== style || line.endsWith(':')) line += `[${current}]`;
    style = current;
    line += text;
  }
  flush();
  return out;
}

const images: ReadingImages = {
  attachmentUri: async () => undefined,
  renderAttachment: (id) => <img data-picture={id} alt="" />,
  renderWebImage: (url) => <img data-picture={url} alt="" />,
};

describe('the fast path against the general path', () => {
  const view = useTestRoot();
  const render = (node: React.ReactNode) => {
    act(() => view.root.render(
      <ReadingImagesContext.Provider value={images}><LinkPreviewScopeContext.Provider value={[]}>{node}</LinkPreviewScopeContext.Provider></ReadingImagesContext.Provider>,
    ));
    return readerView(view.host);
  };

  // Words and marks that typographic replacements leave alone, since only the general path makes them.
  const word = fc.constantFrom('tide', 'Harbour', 'wall', 'gull', 'rain', 'x', 'a&amp;b', '\\*', '12', 'mooring', 'é', '&lt;b&gt;', '<i>tag</i>', 'end\\\nnext');
  const inline: fc.Arbitrary<string> = fc.letrec<{ span: string }>((tie) => ({
    span: fc.oneof(
      { depthSize: 'small', withCrossShrink: true },
      word,
      fc.tuple(word, word).map(([a, b]) => `${a} ${b}`),
      fc.tuple(fc.constantFrom('**', '*', '_', '~~', '`'), tie('span')).map(([mark, inner]) => (mark === '`' ? `\`${inner.replace(/`/g, '')}\`` : `${mark}${inner}${mark}`)),
      fc.tuple(fc.constantFrom('', '{green}', '{text:#AA3300}', '{#C8E3FF}'), tie('span')).map(([colour, inner]) => `==${colour}${inner}==`),
      fc.tuple(tie('span').filter((label) => !/[[\]!]/.test(label)), fc.constantFrom('https://a.example.com/p', '#top', 'javascript:alert(1)'))
        .map(([label, href]) => `[${label}](${href})`),
      fc.constantFrom('![gull](attachment:p1)', '![sky](https://img.example.com/s.png "Sky")'),
    ),
  })).span;
  const sentence = fc.array(inline, { minLength: 1, maxLength: 5 }).map((parts) => parts.join(' '));
  const lines = fc.array(sentence, { minLength: 1, maxLength: 3 }).map((parts) => parts.join('\n'));
  const block = fc.oneof(
    lines,
    fc.tuple(fc.integer({ min: 1, max: 6 }), sentence).map(([level, text]) => `${'#'.repeat(level)} ${text}`),
    lines.map((text) => text.split('\n').map((line) => `> ${line}`).join('\n')),
    fc.array(sentence, { minLength: 1, maxLength: 4 }).map((items) => items.map((item) => `- ${item}`).join('\n')),
    fc.tuple(fc.integer({ min: 1, max: 9 }), fc.array(sentence, { minLength: 1, maxLength: 4 })).map(([start, items]) => items.map((item, n) => `${start + n}. ${item}`).join('\n')),
    fc.constant('- [ ] *open* task'),
    fc.constant('***'),
  );
  const text = fc.array(block, { minLength: 1, maxLength: 4 }).map((blocks) => blocks.join('\n\n'));

  it('shows what SafeMarkdown shows for random styled blocks', () => {
    let prepared = 0;
    fc.assert(fc.property(text, (source) => {
      // The reading view prepares block text made safe, as SafeMarkdown renders it.
      const paragraphs = prepareReadingText(sanitizeMarkdown(source));
      if (paragraphs === undefined) return;
      prepared += 1;
      const general = render(<SafeMarkdown reading>{source}</SafeMarkdown>);
      const fast = render(<>{paragraphs.map((paragraph, index) => <PreparedReadingParagraph key={index} paragraph={paragraph} />)}</>);
      expect(fast).toEqual(general);
    }), { numRuns: 150 });
    // Most of these texts are simple enough for the fast path; the comparison must not pass by skipping them all.
    expect(prepared).toBeGreaterThan(100);
  }, 60_000);
});
