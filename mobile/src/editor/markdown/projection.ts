import type { Node as ProseNode } from 'prosemirror-model';
import { readProseSnapshot } from '@/editor/prose/snapshot';
import { type ProseTemplate, templateExport } from '@/editor/prose/templates';
import { serializeAnnotations } from './annotations';
import { manuscriptSerializer } from './serializer';

/** A body and the UTF-16 length of each top-level block in it (absent for diary and scheduler bodies). */
export interface ManuscriptProjection {
  body: string;
  blockLengths?: number[];
}

function documentOf(source: unknown): ProseNode {
  const record = source as { schemaVersion?: unknown } | null;
  if (typeof record === 'object' && record !== null && 'schemaVersion' in record) return readProseSnapshot(source);
  return source as ProseNode;
}

function writeDocument(doc: ProseNode): { body: string; ends: number[] } {
  const written = manuscriptSerializer.blocks(doc);
  // A definition's text is read back trimmed, so it is written trimmed.
  const annotations = Object.entries(doc.attrs.annotations as Record<string, string>).map(([id, text]): [string, string] => [id, text.trim()]);
  const body = serializeAnnotations(written.body, annotations);
  return { body, ends: written.ends };
}

/** The body of a document (a prose snapshot or a document node): blocks, annotation section, template wrap. */
export function exportManuscript(source: unknown): string {
  const doc = documentOf(source);
  return templateExport(writeDocument(doc).body, doc.attrs.template as ProseTemplate | null);
}

/** The body with the length of each top-level block; the lengths sum to the body's length. */
export function exportManuscriptProjection(source: unknown): ManuscriptProjection {
  const doc = documentOf(source);
  const template = doc.attrs.template as ProseTemplate | null;
  if (template?.kind === 'diary' || template?.kind === 'scheduler') return { body: exportManuscript(doc) };
  const { body, ends } = writeDocument(doc);
  const blockLengths: number[] = [];
  let previous = 0;
  ends.forEach((recorded, index) => {
    let end = recorded;
    if (index === ends.length - 1) end = body.length;
    else while (end < body.length && body[end] === '\n') end += 1;
    blockLengths.push(Math.max(0, end - previous));
    previous = Math.max(previous, end);
  });
  return { body, blockLengths };
}
