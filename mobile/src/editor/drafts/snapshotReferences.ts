import { isRecord } from '@/records/checks';
import type { DraftProseSnapshot } from './editorDraft';

const ATTACHMENT_SOURCE = /^attachment:([0-9a-f]{64})$/;
const TEMPLATE_ATTACHMENT = /attachment:([0-9a-f]{64})\b/g;

/** The attachment hashes a prose snapshot shows: image sources in its tree, then those its template names. */
export function proseSnapshotReferences(snapshot: DraftProseSnapshot): string[] {
  const found = new Set<string>();
  const visit = (node: unknown): void => {
    if (!isRecord(node)) return;
    if (isRecord(node.attrs)) {
      const source = node.attrs.src !== undefined ? node.attrs.src : node.attrs.reference;
      const match = typeof source === 'string' ? ATTACHMENT_SOURCE.exec(source) : null;
      if (match) found.add(match[1]);
    }
    if (Array.isArray(node.content)) node.content.forEach(visit);
  };
  visit(snapshot.doc);
  const template = isRecord(snapshot.doc?.attrs) ? snapshot.doc.attrs.template : undefined;
  if (template !== undefined) {
    for (const match of (JSON.stringify(template) ?? '').matchAll(TEMPLATE_ATTACHMENT)) found.add(match[1]);
  }
  return [...found];
}
