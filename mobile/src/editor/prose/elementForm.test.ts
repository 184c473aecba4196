// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { DOMParser, DOMSerializer, type Node as ProseNode } from 'prosemirror-model';
import { proseSchema } from './schema';
import { br, docOf, marked, node, para } from './testing';

function render(doc: ProseNode): HTMLElement {
  const host = document.createElement('div');
  host.appendChild(DOMSerializer.fromSchema(proseSchema).serializeFragment(doc.content, { document }));
  return host;
}

function parse(html: string): ProseNode {
  const host = document.createElement('div');
  host.innerHTML = html;
  return DOMParser.fromSchema(proseSchema).parse(host);
}

const decorated = { id: 'b1', alignment: 'center', color: 'green', bookmarked: true };

describe('element form', () => {
  it('round-trips every block and mark with decorations, checked state, colours and captions', () => {
    const original = docOf([
      node('paragraph', decorated, marked('link', ['link', { href: 'https://example.com/a', title: 'T' }]), ' ',
        marked('both', ['em'], ['strong']), marked('c', ['code']), marked('s', ['strike']),
        marked('red', ['textColor', { color: '#B02020' }]), marked('hl', ['highlight', { color: '#fff299' }]), br(),
        node('image', { src: 'attachment:pic-1', alt: 'Alt', title: 'Caption', width: 320 }),
        node('annotation', { id: 'n1', label: '2' }), node('character', { alias: 'Mina' })),
      node('heading', { level: 3, id: 'h', alignment: 'right', color: 'primary', bookmarked: false }, 'Title'),
      node('blockquote', { id: 'q', alignment: 'justify', color: 'red', bookmarked: false }, para('p2', 'quoted')),
      node('code_block', { params: 'python', id: 'c' }, 'x = 1\n  y = 2'),
      node('ordered_list', { order: 3, tight: true, id: 'ol' },
        node('list_item', { checked: true, id: 'i1' }, para('i1p', 'done')),
        node('list_item', { checked: false, id: 'i2' }, para('i2p', 'open'))),
      node('bullet_list', { tight: false, id: 'ul' }, node('list_item', { id: 'i3' }, para('i3p', 'plain'))),
      node('table', null, node('table_row', null,
        node('table_header', { alignment: 'center', colspan: 2, colwidth: [80, 90] }, para('t1', 'head')),
        node('table_cell', { alignment: 'right' }, para('t2', 'cell')))),
      node('preserved_source', { source: '<div>\n  kept\n</div>' }),
      node('horizontal_rule', null),
    ]);
    const reread = parse(render(original).innerHTML);
    expect(reread.toJSON()).toEqual(original.toJSON());
  });

  it('writes the element attributes the surface relies on', () => {
    const toDOM = (block: ProseNode) => block.type.spec.toDOM?.(block);
    const image = node('image', { src: 'https://x/y.png', alt: 'A' });
    expect(toDOM(node('paragraph', { ...decorated, alignment: 'middle' }, image))).toEqual([
      'p',
      { 'data-block-id': 'b1', 'data-block-color': 'green', 'data-bookmarked': 'true', style: 'text-align:left;color:#237b41' },
      0,
    ]);
    expect(toDOM(image)).toEqual([
      'span',
      { 'data-image-source': 'https://x/y.png', 'data-image-width': null, 'data-image-alt': 'A', 'data-image-caption': '', contenteditable: 'false' },
      'A',
    ]);
    expect(toDOM(node('ordered_list', { order: 2, id: 'o' }, node('list_item', null, para(null, 'x'))))).toEqual([
      'ol',
      { start: '2', 'data-block-id': 'o', 'data-block-color': 'default', 'data-bookmarked': 'false', 'data-list-tight': 'false', style: 'text-align:left;' },
      0,
    ]);
    expect(toDOM(node('list_item', null, para(null)))).not.toHaveProperty('1.data-checked');
    const attachment = render(docOf([node('attachment', { id: 'a1', taskId: 't' })])).innerHTML;
    expect(attachment).toBe('<div data-attachment-id="a1" contenteditable="false">Attachment: pending</div>');
  });

  it.each<[string, string, unknown]>([
    ['unknown colour and alignment fall back', '<p data-block-color="blue" style="text-align: middle">x</p>',
      { type: 'paragraph', attrs: { id: null, alignment: 'left', color: 'default', bookmarked: false }, content: [{ type: 'text', text: 'x' }] }],
    ['unsafe link keeps its text only', '<p><a href="javascript:x()">x</a></p>',
      { type: 'paragraph', attrs: { id: null, alignment: 'left', color: 'default', bookmarked: false }, content: [{ type: 'text', text: 'x' }] }],
  ])('reads %s', (_case, html, first) => {
    expect(parse(html).firstChild?.toJSON()).toEqual(first);
  });

  it.each<[string, number]>([
    ['7', 7], ['0', 0], ['999999999', 999_999_999], ['1000000000', 999_999_999], ['5e20', 999_999_999],
    ['-3', 0], ['2.7', 2], ['x', 1], ['', 1], [' ', 1],
  ])('starts a pasted list of start="%s" at %s, as a written list can', (start, order) => {
    expect(parse(`<ol start="${start}"><li><p>x</p></li></ol>`).firstChild?.attrs.order).toBe(order);
  });

  it.each<[string, string, string[]]>([
    ['b, i and del', '<p><b>a</b><i>b</i><del>c</del></p>', ['strong', 'em', 'strike']],
    ['styled weights and slants', '<p><span style="font-weight: 600">a</span><span style="font-style: italic">b</span></p>', ['strong', 'em']],
    ['normal weight on b', '<p><b style="font-weight: normal">a</b></p>', []],
    ['weight 400 inside strong', '<p><strong><span style="font-weight: 400">a</span></strong></p>', []],
    ['invalid colour span', '<p><span data-text-color="#12">a</span></p>', []],
  ])('reads marks from %s', (_case, html, expected) => {
    const names: string[] = [];
    parse(html).descendants((child) => {
      for (const mark of child.marks) if (!names.includes(mark.type.name)) names.push(mark.type.name);
    });
    expect(names).toEqual(expected);
  });

  it('reads images from img only for allowed sources, and mentions only for valid aliases', () => {
    const doc = parse(
      '<p><img src="https://x/a.png" alt="A" title="T"><img src="data:image/png;base64,AA">' +
        '<span data-image-source="attachment:p" data-image-width="5">cap</span>' +
        '<span data-character-alias="Mina">(:Mina)</span><span data-character-alias="bad alias">(:bad alias)</span></p>',
    );
    const inline: unknown[] = [];
    doc.firstChild?.forEach((child) => inline.push(child.isText ? child.text : { [child.type.name]: child.attrs }));
    expect(inline).toEqual([
      { image: { src: 'https://x/a.png', alt: 'A', title: 'T', width: null } },
      { image: { src: 'attachment:p', alt: null, title: null, width: null } },
      { character: { alias: 'Mina' } },
      '(:bad alias)',
    ]);
  });
});
