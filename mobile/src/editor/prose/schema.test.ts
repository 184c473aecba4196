import { describe, expect, it } from 'vitest';
import { Node as ProseNode } from 'prosemirror-model';
import { plainProse } from './plainProse';
import { isCharacterAlias, isProseImageSource, safeProseHref } from './rules';
import { proseSchema } from './schema';
import { readProseSnapshot } from './snapshot';
import { docOf, para } from './testing';

const nodeNames = Object.keys(proseSchema.nodes);
const markNames = Object.keys(proseSchema.marks);

describe('proseSchema', () => {
  it('keeps the node and mark order, paragraph first among blocks', () => {
    expect(nodeNames).toEqual([
      'doc', 'paragraph', 'blockquote', 'horizontal_rule', 'heading', 'code_block', 'text', 'image',
      'hard_break', 'ordered_list', 'bullet_list', 'list_item', 'table', 'table_row', 'table_cell',
      'table_header', 'annotation', 'character', 'preserved_source', 'attachment',
    ]);
    expect(markNames).toEqual(['link', 'em', 'strong', 'code', 'strike', 'textColor', 'highlight']);
    expect(proseSchema.topNodeType.contentMatch.defaultType?.name).toBe('paragraph');
    // Marks are kept in schema order whatever order they were added in.
    const text = proseSchema.text('x', [proseSchema.mark('strong'), proseSchema.mark('link', { href: '#a' })]);
    expect(text.marks.map((mark) => mark.type.name)).toEqual(['link', 'strong']);
  });

  it.each<[string, () => unknown, string]>([
    ['image width below range', () => proseSchema.node('image', { src: 'https://x/a.png', width: 31 }), 'INVALID_IMAGE_WIDTH'],
    ['image width above range', () => proseSchema.node('image', { src: 'https://x/a.png', width: 1921 }), 'INVALID_IMAGE_WIDTH'],
    ['fractional image width', () => proseSchema.node('image', { src: 'https://x/a.png', width: 100.5 }), 'INVALID_IMAGE_WIDTH'],
    ['missing image source', () => proseSchema.node('image', {}), 'No value supplied for attribute src'],
    ['link scheme outside the list', () => proseSchema.mark('link', { href: 'javascript:alert(1)' }), 'INVALID_LINK'],
    ['link with a space', () => proseSchema.mark('link', { href: 'https://a b' }), 'INVALID_LINK'],
    ['three-digit colour', () => proseSchema.mark('textColor', { color: '#abc' }), 'INVALID_COLOR'],
    ['colour name', () => proseSchema.mark('highlight', { color: 'red' }), 'INVALID_COLOR'],
    ['annotations as an array', () => docOf([para('a')], { annotations: [] }), 'INVALID_PROSE_ANNOTATIONS'],
    ['annotation with empty key', () => docOf([para('a')], { annotations: { '': 'x' } }), 'INVALID_PROSE_ANNOTATIONS'],
    ['annotation with non-string text', () => docOf([para('a')], { annotations: { n1: 3 } }), 'INVALID_PROSE_ANNOTATIONS'],
    ['template of another version', () => docOf([para('a')], { template: { version: 2, kind: 'diary' } }), 'INVALID_PROSE_TEMPLATE'],
    ['colwidth not an array', () => proseSchema.node('table_cell', { colwidth: 5 }, [para('c')]), 'colwidth must be null or an array'],
    ['colwidth of texts', () => proseSchema.node('table_cell', { colwidth: ['5'] }, [para('c')]), 'colwidth must be null or an array of numbers'],
    ['block id of the wrong type', () => proseSchema.node('paragraph', { id: 5 }), 'Expected value of type string,null for attribute id on type paragraph, got number'],
  ])('refuses %s', (_case, create, message) => {
    expect(create).toThrow(message);
  });

  it.each<[string, () => unknown]>([
    ['null image width', () => proseSchema.node('image', { src: 'attachment:abc', width: null })],
    ['edge image widths', () => [32, 1920].map((width) => proseSchema.node('image', { src: 'attachment:a', width }))],
    ['mixed-case colour', () => proseSchema.mark('highlight', { color: '#AbCdEf' })],
    ['local link targets', () => ['#x', '/a', 'assets/b.png', 'MAILTO:a@b'].map((href) => proseSchema.mark('link', { href }))],
    ['annotation map', () => docOf([para('a')], { annotations: { n1: 'text' } })],
  ])('accepts %s', (_case, create) => {
    expect(create).not.toThrow();
  });

  it('checks rules again when a whole document is checked', () => {
    const doc = ProseNode.fromJSON(proseSchema, {
      type: 'doc',
      content: [{ type: 'bullet_list', content: [{ type: 'paragraph' }] }],
    });
    expect(() => doc.check()).toThrow(/Invalid content for node bullet_list/);
  });
});

describe('rules', () => {
  it.each<[unknown, boolean]>([
    ['http://a', true], ['HTTPS://A', true], ['mailto:a@b', true], ['tel:123', true], ['attachment:x', true],
    ['assets/a', true], ['/a', true], ['#a', true], ['ftp://a', false], ['https://a\tb', false],
    ['https://a\u0000', false], ['', false], [42, false],
  ])('safeProseHref(%j) is %s', (href, expected) => {
    expect(safeProseHref(href)).toBe(expected);
  });

  it.each<[unknown, boolean]>([
    ['attachment:abc-1_2', true], ['ATTACHMENT:x', true], ['https://x/a.png', true], ['attachment:a.b', false],
    ['https://x/a b.png', false], ['data:image/png;base64,AA', false], ['/local.png', false],
  ])('image source %j is %s', (src, expected) => {
    expect(isProseImageSource(src)).toBe(expected);
  });

  it.each<[unknown, boolean]>([
    ['Mina', true], ['가'.repeat(40), true], ['😀'.repeat(40), true], ['a'.repeat(41), false], ['', false],
    ['a b', false], ['a(b', false], ['a:b', false], ['a)', false],
  ])('alias %j is %s', (alias, expected) => {
    expect(isCharacterAlias(alias)).toBe(expected);
  });
});

describe('plainProse', () => {
  it('makes one paragraph per line with fixture ids', () => {
    const doc = plainProse('one\r\ntwo\rthree\n\nfive');
    expect(doc.childCount).toBe(5);
    doc.forEach((paragraph, _pos, index) => expect(paragraph.attrs.id).toBe(`fixture-${index}`));
    expect(doc.child(2).textContent).toBe('three');
    expect(doc.child(3).content.size).toBe(0);
    expect(plainProse('').toJSON()).toEqual({
      type: 'doc',
      attrs: { template: null, annotations: {} },
      content: [{ type: 'paragraph', attrs: { id: 'fixture-0', alignment: 'left', color: 'default', bookmarked: false } }],
    });
  });
});

describe('readProseSnapshot', () => {
  const good = { schemaVersion: 1, revision: 3, doc: plainProse('hi').toJSON() };

  it.each<[string, unknown, string | RegExp]>([
    ['a negative revision before a wrong schema version', { ...good, revision: -1, schemaVersion: 2 }, 'INVALID_PROSE_REVISION'],
    ['a fractional revision', { ...good, revision: 1.5 }, 'INVALID_PROSE_REVISION'],
    ['a revision beyond 2^53 - 1', { ...good, revision: 2 ** 53 }, 'INVALID_PROSE_REVISION'],
    ['a missing revision', { schemaVersion: 1, doc: good.doc }, 'INVALID_PROSE_REVISION'],
    ['no object at all', null, 'INVALID_PROSE_REVISION'],
    ['schema version 2', { ...good, schemaVersion: 2 }, 'UNSUPPORTED_PROSE_SCHEMA'],
    ['an unknown node type', { ...good, doc: { type: 'doc', content: [{ type: 'video' }] } }, /Unknown node type: video/],
    ['an unknown mark type', {
      ...good,
      doc: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'blink' }] }] }] },
    }, /blink/],
    ['a paragraph as root', { ...good, doc: { type: 'paragraph' } }, 'INVALID_PROSE_ROOT'],
    ['an empty document', { ...good, doc: { type: 'doc' } }, /Invalid content for node doc/],
    ['a bad attribute', { ...good, doc: { type: 'doc', content: [{ type: 'image', attrs: { src: 'x', width: 5 } }] } }, 'INVALID_IMAGE_WIDTH'],
  ])('refuses %s', (_case, snapshot, message) => {
    expect(() => readProseSnapshot(snapshot)).toThrow(message);
  });

  it('drops unknown attributes and fills in defaults', () => {
    const doc = readProseSnapshot({
      schemaVersion: 1,
      revision: 0,
      doc: { type: 'doc', content: [{ type: 'heading', attrs: { level: 2, colour: 'x' }, content: [{ type: 'text', text: 'T' }] }] },
    });
    expect(doc.firstChild?.attrs).toEqual({ level: 2, id: null, alignment: 'left', color: 'default', bookmarked: false });
    expect(doc.attrs).toEqual({ template: null, annotations: {} });
  });
});
