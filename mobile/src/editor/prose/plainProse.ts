import type { Node as ProseNode } from 'prosemirror-model';
import { proseSchema } from './schema';

/** A document of one paragraph per line of `text` (CR LF and CR count as LF), ids "fixture-<n>". */
export function plainProse(text: string): ProseNode {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  return proseSchema.node(
    'doc',
    null,
    lines.map((line, index) =>
      proseSchema.node('paragraph', { id: `fixture-${index}` }, line === '' ? [] : [proseSchema.text(line)]),
    ),
  );
}
