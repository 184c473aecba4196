import type { Attrs, Node as ProseNode } from 'prosemirror-model';
import { proseSchema } from './schema';

// Small document builders shared by the tests of this folder.

type Child = ProseNode | string;

function children(content: Child[]): ProseNode[] {
  return content.filter((child) => child !== '').map((child) => (typeof child === 'string' ? proseSchema.text(child) : child));
}

/** A paragraph with id `id` holding `content`. @internal */
export function para(id: string | null, ...content: Child[]): ProseNode {
  return proseSchema.node('paragraph', { id }, children(content));
}

/** A node of `type` with `attrs` and `content`. @internal */
export function node(type: string, attrs: Attrs | null, ...content: Child[]): ProseNode {
  return proseSchema.node(type, attrs, children(content));
}

/** A document of `blocks` with optional document attributes. @internal */
export function docOf(blocks: ProseNode[], attrs: Attrs | null = null): ProseNode {
  return proseSchema.node('doc', attrs, blocks);
}

/** A hard break. @internal */
export function br(): ProseNode {
  return proseSchema.node('hard_break');
}

/** Text carrying marks. @internal */
export function marked(text: string, ...marks: [string, Attrs?][]): ProseNode {
  return proseSchema.text(text, marks.map(([name, attrs]) => proseSchema.mark(name, attrs)));
}
