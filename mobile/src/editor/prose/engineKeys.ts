import { keydownHandler } from 'prosemirror-keymap';
import { Plugin, type Command } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';

/** A key map that ignores Enter key events the page made itself. */
export function guardedKeymap(bindings: Record<string, Command>): Plugin {
  const handler = keydownHandler(bindings);
  return new Plugin({
    props: {
      handleKeyDown(view: EditorView, event: KeyboardEvent) {
        if (event.key === 'Enter' && !event.isTrusted) return false;
        return handler(view, event);
      },
    },
  });
}

/** What the engine's own keys call. */
export interface EngineKeyTarget {
  crossInlineImage(direction: 1 | -1): boolean;
  selectEverything(): boolean;
  softBreak(): boolean;
  paragraphEnter(repeat: boolean): boolean;
  history(kind: 'undo' | 'redo'): boolean;
  format(mark: 'strong' | 'em'): string;
}

/** The engine's keys: image crossing, select all, line break, the Enter rule, history and bold/italic. */
export function engineKeys(engine: EngineKeyTarget): Plugin {
  const bindings: Record<string, Command> = {
    ArrowRight: () => engine.crossInlineImage(1),
    ArrowLeft: () => engine.crossInlineImage(-1),
    'Mod-a': () => engine.selectEverything(),
    'Shift-Enter': () => engine.softBreak(),
    'Mod-z': () => engine.history('undo'),
    'Mod-Shift-z': () => engine.history('redo'),
    'Mod-y': () => engine.history('redo'),
    'Mod-b': () => engine.format('strong') !== 'rejected',
    'Mod-i': () => engine.format('em') !== 'rejected',
  };
  const handler = keydownHandler(bindings);
  return new Plugin({
    props: {
      handleKeyDown(view: EditorView, event: KeyboardEvent) {
        if (event.key === 'Enter' && !event.isTrusted) return false;
        const plainEnter = event.key === 'Enter' && !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey;
        if (plainEnter) return engine.paragraphEnter(event.repeat);
        return handler(view, event);
      },
    },
  });
}
