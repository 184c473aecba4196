import type { Attrs, DOMOutputSpec, Mark, Node as ProseNode, TagParseRule, ParseRule } from 'prosemirror-model';
import {
  isCharacterAlias,
  isProseAlignment,
  isProseBlockColor,
  isProseColor,
  isProseImageSource,
  isProseImageWidth,
  listStart,
  safeProseHref,
} from './rules';

// The element form: how each node and mark is written as page elements and read back from pasted
// rich content. Only the values the editor itself sets survive a round trip.

const blockColorStyles: Record<string, string> = {
  green: 'color:#237b41',
  red: 'color:#b02020',
  primary: 'color:#3767c7',
};

/** Reads one declaration of an element's inline style, lower-cased, or null. @internal */
export function styleValue(element: HTMLElement, property: string): string | null {
  const style = element.getAttribute('style');
  if (!style) return null;
  for (const declaration of style.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    if (declaration.slice(0, colon).trim().toLowerCase() === property) {
      return declaration.slice(colon + 1).trim().toLowerCase();
    }
  }
  return null;
}

function alignmentOf(element: HTMLElement): string {
  const align = styleValue(element, 'text-align');
  return isProseAlignment(align) ? align : 'left';
}

/** The element attributes of a block's decoration (and a list's tightness). */
export function decorationAttributes(attrs: Attrs, list = false): Record<string, string | null> {
  const alignment = isProseAlignment(attrs.alignment) ? attrs.alignment : 'left';
  const color = typeof attrs.color === 'string' ? attrs.color : 'default';
  const result: Record<string, string | null> = {
    'data-block-id': typeof attrs.id === 'string' ? attrs.id : null,
    'data-block-color': color,
    'data-bookmarked': attrs.bookmarked === true ? 'true' : 'false',
  };
  if (list) result['data-list-tight'] = attrs.tight === true ? 'true' : 'false';
  result.style = `text-align:${alignment};${blockColorStyles[color] ?? ''}`;
  return result;
}

/** The block decoration read back from an element. */
export function decorationFromElement(element: HTMLElement): Attrs {
  const color = element.getAttribute('data-block-color');
  return {
    id: element.getAttribute('data-block-id'),
    alignment: alignmentOf(element),
    color: isProseBlockColor(color) ? color : 'default',
    bookmarked: element.getAttribute('data-bookmarked') === 'true',
  };
}

function decoratedRule(tag: string, extra: (element: HTMLElement) => Attrs = () => ({})): TagParseRule {
  return { tag, getAttrs: (element) => ({ ...decorationFromElement(element), ...extra(element) }) };
}

// A pasted list starts where its element says, within what a written list can hold.
function startNumber(element: HTMLElement): number {
  const start = element.getAttribute('start');
  return start === null || start.trim() === '' ? 1 : listStart(start);
}

function imageFromSpan(element: HTMLElement): Attrs | false {
  const src = element.getAttribute('data-image-source');
  if (!isProseImageSource(src)) return false;
  const widthText = element.getAttribute('data-image-width');
  const width = widthText === null ? NaN : Number(widthText);
  return {
    src,
    // A width outside the schema's range would make the whole paste fail; it is dropped instead.
    width: isProseImageWidth(width) ? width : null,
    alt: element.getAttribute('data-image-alt'),
    title: element.getAttribute('data-image-caption') || null,
  };
}

function imageFromImg(element: HTMLElement): Attrs | false {
  const src = element.getAttribute('src');
  if (!isProseImageSource(src)) return false;
  return { src, alt: element.getAttribute('alt'), title: element.getAttribute('title') };
}

/** How each node type is written and read; `toDOM` and `parseDOM` of the schema's node specs. */
export const nodeForms: Record<string, { toDOM: (node: ProseNode) => DOMOutputSpec; parseDOM?: TagParseRule[] }> = {
  paragraph: { toDOM: (node) => ['p', decorationAttributes(node.attrs), 0], parseDOM: [decoratedRule('p')] },
  blockquote: {
    toDOM: (node) => ['blockquote', decorationAttributes(node.attrs), 0],
    parseDOM: [decoratedRule('blockquote')],
  },
  horizontal_rule: { toDOM: () => ['hr'], parseDOM: [{ tag: 'hr' }] },
  heading: {
    toDOM: (node) => [`h${Math.min(6, Math.max(1, Math.trunc(node.attrs.level) || 1))}`, decorationAttributes(node.attrs), 0],
    parseDOM: [1, 2, 3, 4, 5, 6].map((level) => decoratedRule(`h${level}`, () => ({ level }))),
  },
  code_block: {
    toDOM: (node) => ['pre', decorationAttributes(node.attrs), ['code', { 'data-language': node.attrs.params }, 0]],
    parseDOM: [
      {
        ...decoratedRule('pre', (element) => ({
          params: element.querySelector('code')?.getAttribute('data-language') ?? '',
        })),
        preserveWhitespace: 'full',
      },
    ],
  },
  image: {
    toDOM: (node) => [
      'span',
      {
        'data-image-source': node.attrs.src,
        'data-image-width': node.attrs.width === null ? null : String(node.attrs.width),
        'data-image-alt': node.attrs.alt ?? '',
        'data-image-caption': node.attrs.title ?? '',
        contenteditable: 'false',
      },
      node.attrs.title || node.attrs.alt || '',
    ],
    parseDOM: [
      { tag: 'span[data-image-source]', getAttrs: imageFromSpan },
      { tag: 'img[src]', getAttrs: imageFromImg },
    ],
  },
  hard_break: { toDOM: () => ['br'], parseDOM: [{ tag: 'br' }] },
  ordered_list: {
    toDOM: (node) => ['ol', { start: String(node.attrs.order), ...decorationAttributes(node.attrs, true) }, 0],
    parseDOM: [
      decoratedRule('ol', (element) => ({
        order: startNumber(element),
        tight: element.getAttribute('data-list-tight') === 'true',
      })),
    ],
  },
  bullet_list: {
    toDOM: (node) => ['ul', decorationAttributes(node.attrs, true), 0],
    parseDOM: [decoratedRule('ul', (element) => ({ tight: element.getAttribute('data-list-tight') === 'true' }))],
  },
  list_item: {
    toDOM: (node) => {
      const attrs = decorationAttributes(node.attrs);
      if (node.attrs.checked !== null) attrs['data-checked'] = node.attrs.checked ? 'true' : 'false';
      return ['li', attrs, 0];
    },
    parseDOM: [
      decoratedRule('li', (element) => {
        const checked = element.getAttribute('data-checked');
        return { checked: checked === null ? null : checked === 'true' };
      }),
    ],
  },
  annotation: {
    toDOM: (node) => ['sup', { 'data-annotation-id': node.attrs.id }, String(node.attrs.label)],
    parseDOM: [
      {
        tag: 'sup[data-annotation-id]',
        getAttrs: (element) => ({ id: element.getAttribute('data-annotation-id'), label: element.textContent ?? '' }),
      },
    ],
  },
  character: {
    toDOM: (node) => ['span', { 'data-character-alias': node.attrs.alias }, `(:${node.attrs.alias})`],
    parseDOM: [
      {
        tag: 'span[data-character-alias]',
        getAttrs: (element) => {
          const alias = element.getAttribute('data-character-alias');
          return isCharacterAlias(alias) ? { alias } : false;
        },
      },
    ],
  },
  preserved_source: {
    toDOM: (node) => ['pre', { 'data-preserved-source': 'true', contenteditable: 'false' }, node.attrs.source],
    // Tried before the code block rule, which also reads "pre".
    parseDOM: [
      {
        tag: 'pre[data-preserved-source]',
        priority: 60,
        preserveWhitespace: 'full',
        getAttrs: (element) => ({ source: element.textContent ?? '' }),
      },
    ],
  },
  attachment: {
    toDOM: (node) => [
      'div',
      { 'data-attachment-id': node.attrs.id, contenteditable: 'false' },
      `Attachment: ${node.attrs.status}`,
    ],
  },
};

/** Cell alignment as written on and read from "td" and "th". */
export const cellAlignmentForm = {
  default: 'left',
  getFromDOM: (element: HTMLElement) => alignmentOf(element),
  setDOMAttr: (value: unknown, attrs: Record<string, unknown>) => {
    if (isProseAlignment(value)) attrs.style = `text-align:${value}`;
  },
};

function colorRule(attribute: string): TagParseRule {
  return {
    tag: `span[${attribute}]`,
    getAttrs: (element) => {
      const color = element.getAttribute(attribute);
      return isProseColor(color) ? { color } : false;
    },
  };
}

function heavy(weight: string): boolean {
  if (weight === 'bold' || weight === 'bolder') return true;
  return /^\d+$/.test(weight) && Number(weight) >= 500 && Number(weight) <= 900;
}

/** How each mark type is written and read; `toDOM` and `parseDOM` of the schema's mark specs. */
export const markForms: Record<string, { toDOM: (mark: Mark) => DOMOutputSpec; parseDOM: ParseRule[] }> = {
  link: {
    toDOM: (mark) => ['a', { href: mark.attrs.href, title: mark.attrs.title, rel: 'noopener noreferrer' }, 0],
    parseDOM: [
      {
        tag: 'a[href]',
        getAttrs: (element) => {
          const href = element.getAttribute('href');
          return safeProseHref(href) ? { href, title: element.getAttribute('title') } : false;
        },
      },
    ],
  },
  em: {
    toDOM: () => ['em', 0],
    parseDOM: [
      { tag: 'i' },
      { tag: 'em' },
      { style: 'font-style=italic' },
      { style: 'font-style=normal', clearMark: (mark) => mark.type.name === 'em' },
    ],
  },
  strong: {
    toDOM: () => ['strong', 0],
    parseDOM: [
      { tag: 'strong' },
      { tag: 'b', getAttrs: (element) => styleValue(element, 'font-weight') !== 'normal' && null },
      { style: 'font-weight=400', clearMark: (mark) => mark.type.name === 'strong' },
      { style: 'font-weight', getAttrs: (value) => heavy(value.trim().toLowerCase()) && null },
    ],
  },
  code: { toDOM: () => ['code', 0], parseDOM: [{ tag: 'code' }] },
  strike: { toDOM: () => ['s', 0], parseDOM: [{ tag: 's' }, { tag: 'del' }] },
  textColor: {
    toDOM: (mark) => ['span', { style: `color:${mark.attrs.color}`, 'data-text-color': mark.attrs.color }, 0],
    parseDOM: [colorRule('data-text-color')],
  },
  highlight: {
    toDOM: (mark) => [
      'span',
      { style: `background-color:${mark.attrs.color}`, 'data-highlight-color': mark.attrs.color },
      0,
    ],
    parseDOM: [colorRule('data-highlight-color')],
  },
};
