// The worker takes the one constant, not the drafts module's store code.
import { KEPT_JSON_LENGTH } from '@/editor/drafts/jsonTexts';
import type { ProjectionReply, ProjectionRequest } from './projectionProtocol';
import { projectSnapshot } from './snapshotProjection';

type Plain = Record<string, unknown>;

const encoder = new TextEncoder();

const isPlain = (value: unknown): value is Plain =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;

// The JSON text of a plain object whose `key` holds the already written `inner` text, keys in their own order.
function objectText(value: Plain, key: string, inner: string): string {
  const parts: string[] = [];
  for (const name of Object.keys(value)) {
    const child = value[name];
    if (name !== key && (child === undefined || typeof child === 'function' || typeof child === 'symbol')) continue;
    parts.push(`${JSON.stringify(name)}:${name === key ? inner : JSON.stringify(child)}`);
  }
  return `{${parts.join(',')}}`;
}

/**
 * The worker's side of projecting: rebuilds each request's snapshot from the blocks it kept of the previous
 * one, projects it and writes its JSON text, reusing the texts of the blocks it wrote before.
 */
export class ProjectionReceiver {
  private blocks: unknown[] = [];
  private readonly blockTexts = new WeakMap<object, string>();

  receive(request: ProjectionRequest): ProjectionReply {
    const { id, snapshot, kept } = request;
    const doc = isPlain(snapshot) ? snapshot.doc : undefined;
    const given = isPlain(doc) ? doc.content : undefined;
    if (Array.isArray(given) && isPlain(doc)) {
      const [start, end] = kept ?? [0, 0];
      doc.content = [...this.blocks.slice(0, start), ...given, ...this.blocks.slice(this.blocks.length - end)];
      this.blocks = doc.content as unknown[];
    } else {
      this.blocks = [];
    }
    try {
      const projection = projectSnapshot(snapshot);
      // The UTF-8 that a save writes and hashes is made here too, so the page neither encodes nor copies it.
      const text = this.textOf(snapshot);
      const long = projection.body.length >= KEPT_JSON_LENGTH;
      const body = long ? { bodyUtf8: encoder.encode(JSON.stringify(projection.body)), bodyTextUtf8: encoder.encode(projection.body) } : {};
      return { id, projection, ...(text !== undefined ? { text, utf8: encoder.encode(text) } : {}), ...body };
    } catch (error) {
      return { id, error: error instanceof Error ? error.message : String(error) };
    }
  }

  private textOf(snapshot: unknown): string | undefined {
    if (!isPlain(snapshot) || !isPlain(snapshot.doc) || !Array.isArray(snapshot.doc.content)) return undefined;
    const blocks = snapshot.doc.content.map((block) => {
      if (typeof block !== 'object' || block === null) return JSON.stringify(block) ?? 'null';
      let text = this.blockTexts.get(block);
      if (text === undefined) {
        text = JSON.stringify(block);
        this.blockTexts.set(block, text);
      }
      return text;
    });
    const doc = objectText(snapshot.doc, 'content', `[${blocks.join(',')}]`);
    return objectText(snapshot, 'doc', doc);
  }
}
