import type { StoredProseNode } from '@/editor/prose/snapshot';

/** The text of a node and all its descendants, as the editor's text content counts it. */
function textContent(node: StoredProseNode): string {
  return node.text ?? (node.content ?? []).map(textContent).join('');
}

function idOf(node: StoredProseNode | undefined): string | undefined {
  const id = node?.attrs?.id;
  return typeof id === 'string' ? id : undefined;
}

class IdCarrier {
  private readonly claimed = new Set<string>();
  // Nodes that kept an id of their own instead of a carried one.
  private readonly ownIds: { node: StoredProseNode; id: string }[] = [];

  counterpart(child: StoredProseNode, index: number, old: StoredProseNode | undefined): StoredProseNode | undefined {
    const candidates = old?.content ?? [];
    const text = textContent(child);
    const same = candidates.find((candidate) => {
      const id = idOf(candidate);
      return candidate.type === child.type && (id === undefined || !this.claimed.has(id)) && textContent(candidate) === text;
    });
    if (same !== undefined) return same;
    const atIndex = candidates[index];
    return atIndex?.type === child.type ? atIndex : undefined;
  }

  rebuild(node: StoredProseNode, old: StoredProseNode | undefined): StoredProseNode {
    const rebuilt: StoredProseNode = { ...node };
    if (node.content !== undefined) {
      rebuilt.content = node.content.map((child, index) => this.rebuild(child, this.counterpart(child, index, old)));
    }
    if (node.attrs === undefined) return rebuilt;
    const attrs = { ...node.attrs };
    const carried = idOf(old);
    if (old !== undefined && carried !== undefined && !this.claimed.has(carried)) {
      attrs.id = carried;
      this.claimed.add(carried);
    } else if (typeof attrs.id === 'string') {
      this.ownIds.push({ node: rebuilt, id: attrs.id });
    }
    if (node.type === 'image' && old !== undefined && old.attrs?.src === attrs.src) attrs.width = old.attrs?.width ?? null;
    rebuilt.attrs = attrs;
    return rebuilt;
  }

  /**
   * A fresh id read from a body ("import-3") may equal an id carried over from the old document. The block
   * that carried it keeps it; the other loses its id, and the editor gives it a new one.
   */
  releaseCollisions(): void {
    for (const { node, id } of this.ownIds) {
      if (this.claimed.has(id) && node.attrs !== undefined) node.attrs = { ...node.attrs, id: null };
    }
  }
}

/**
 * `nextDoc` with the block ids and picture widths of `previousDoc` carried over: each new node takes the id
 * of its counterpart (the first unclaimed old sibling of the same type and text, else the old sibling at
 * the same place when of the same type); the root keeps its template, or the old one when it has none.
 */
export function reconcileSourceDocument(previousDoc: StoredProseNode, nextDoc: StoredProseNode): StoredProseNode {
  const carrier = new IdCarrier();
  const rebuilt = carrier.rebuild(nextDoc, previousDoc);
  carrier.releaseCollisions();
  const template = nextDoc.attrs?.template ?? previousDoc.attrs?.template;
  if (template !== undefined && template !== null) rebuilt.attrs = { ...rebuilt.attrs, template };
  return rebuilt;
}
