/**
 * Takes back the second insertion of a composition's text. An input method that commits its syllable when
 * the window loses focus (ibus's Hangul engine does, on Linux) does so after the web view has already
 * confirmed that syllable and ended the composition, and the view inserts it again: switching windows
 * mid-syllable wrote it twice. The text a composition ended with, inserted again right after it ends (before
 * another composition begins or anything else is typed), is that repeat. WebKit's insertions from a
 * composition are not cancelled by refusing them, so the repeat is removed from its field as its input event begins, before
 * the field's own handlers (the editor, a text box's change handler) read it. Listens on `target` (the
 * document) before any field does; returns the way to stop.
 */
export function refuseRepeatedCompositionCommits(target: EventTarget): () => void {
  // The text the last composition ended with, until anything else happens; and the repeat being inserted now.
  let ended: string | null = null;
  let repeat: string | null = null;
  const onStart = () => {
    ended = null;
  };
  const onEnd = (event: Event) => {
    const text = (event as CompositionEvent).data;
    ended = text === '' ? null : text;
  };
  const onBeforeInput = (event: Event) => {
    const input = event as InputEvent;
    repeat = null;
    if (input.inputType === 'insertFromComposition' && ended !== null && input.data === ended) {
      // WebKit calls this event cancelable and inserts the text all the same.
      input.preventDefault();
      repeat = ended;
    }
    ended = null;
  };
  const onInput = (event: Event) => {
    if (repeat !== null && (event as InputEvent).inputType === 'insertFromComposition') removeBeforeCaret(event.target, repeat);
    repeat = null;
  };
  const listeners: [string, (event: Event) => void][] = [
    ['compositionstart', onStart], ['compositionend', onEnd], ['beforeinput', onBeforeInput], ['input', onInput],
  ];
  for (const [type, listener] of listeners) target.addEventListener(type, listener, true);
  return () => {
    for (const [type, listener] of listeners) target.removeEventListener(type, listener, true);
  };
}

// Removes `text` just before the caret of a text box or of the editable element the caret is in, when it is there.
function removeBeforeCaret(field: EventTarget | null, text: string): void {
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
    const end = field.selectionStart;
    if (end === null || end !== field.selectionEnd || field.value.slice(end - text.length, end) !== text) return;
    field.value = field.value.slice(0, end - text.length) + field.value.slice(end);
    field.setSelectionRange(end - text.length, end - text.length);
    return;
  }
  const selection = field instanceof Node ? field.ownerDocument?.getSelection() : null;
  const node = selection?.focusNode;
  if (!selection || !selection.isCollapsed || !(node instanceof Text)) return;
  const end = selection.focusOffset;
  if (node.data.slice(end - text.length, end) !== text) return;
  node.deleteData(end - text.length, text.length);
  selection.collapse(node, end - text.length);
}
