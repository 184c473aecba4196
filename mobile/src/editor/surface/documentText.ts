import type { Node as ProseNode } from 'prosemirror-model';
import { exportManuscript, importManuscript } from '@/editor/markdown';
import { ProseEngine } from '@/editor/prose';

/**
 * A part of `whole` (a document node holding some of its blocks) as Markdown: only the annotations the part
 * refers to come along, and no template.
 */
export function serializeProseDocument(whole: ProseNode, part: ProseNode): string {
  const all = whole.attrs.annotations as Record<string, string>;
  const annotations: Record<string, string> = {};
  part.descendants((node) => {
    const id = node.type.name === 'annotation' ? (node.attrs.id as string) : undefined;
    if (id !== undefined && Object.prototype.hasOwnProperty.call(all, id)) annotations[id] = all[id];
  });
  return exportManuscript(part.type.create({ ...part.attrs, template: null, annotations }, part.content));
}

/** Markdown read as a document the engine accepts. */
export function readMarkdownDocument(markdown: string): ProseNode {
  return ProseEngine.read(importManuscript(markdown));
}
