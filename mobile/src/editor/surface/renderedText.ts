import type { Node as ProseNode } from 'prosemirror-model';
import type { EditorView } from 'prosemirror-view';

// The text a block element shows, leaving out what the writer cannot edit (portraits, captions, markers).
function visibleText(element: Node): string {
  let text = '';
  for (const child of Array.from(element.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) text += child.nodeValue ?? '';
    else if (child instanceof HTMLElement && (child.contentEditable === 'false' || child.dataset.characterAlias !== undefined)) continue;
    else if (child instanceof HTMLElement && child.dataset.virtualBlock === 'placeholder') continue;
    else text += visibleText(child);
  }
  return text;
}

/** True when every top-level block of the view shows exactly its node's text (the end of an input composition). */
export function renderedTextSettled(view: EditorView, doc: ProseNode): boolean {
  const elements = Array.from(view.dom.children);
  if (elements.length !== doc.childCount) return false;
  let settled = true;
  doc.forEach((node, _offset, index) => {
    if (!settled) return;
    const element = elements[index];
    if (element instanceof HTMLElement && element.dataset.virtualBlock === 'placeholder') return;
    settled = visibleText(element).replace(/\u200b|\ufeff/g, '') === node.textContent;
  });
  return settled;
}
