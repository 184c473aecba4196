import { describe, expect, it } from 'vitest';
import { isWritingAction, writingShortcut, type ShortcutKey } from './writingShortcut';

const key = (code: string, key: string, modifiers: Partial<ShortcutKey> = {}): ShortcutKey => ({
  code, key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...modifiers,
});

describe('writingShortcut', () => {
  it.each([
    ['F11 with anything held', key('F11', 'F11', { shiftKey: true, altKey: true }), 'fullscreen'],
    ['Control+Command+F', key('KeyF', 'f', { ctrlKey: true, metaKey: true }), 'fullscreen'],
    ['Control+Command+Shift+F', key('KeyF', 'F', { ctrlKey: true, metaKey: true, shiftKey: true }), undefined],
    ['Control+B', key('KeyB', 'b', { ctrlKey: true }), 'bold'],
    ['Command+I', key('KeyI', 'i', { metaKey: true }), 'italic'],
    ['Control+K', key('KeyK', 'k', { ctrlKey: true }), 'link'],
    ['Control and Command together with B', key('KeyB', 'b', { ctrlKey: true, metaKey: true }), undefined],
    ['B alone', key('KeyB', 'b'), undefined],
    ['Control+Shift+7 (code)', key('Digit7', '&', { ctrlKey: true, shiftKey: true }), 'list'],
    ['Control+Shift+& on a layout without a digit code', key('', '&', { ctrlKey: true, shiftKey: true }), 'list'],
    ['Control+Shift+9', key('Digit9', '(', { ctrlKey: true, shiftKey: true }), 'quote'],
    ['Control+Shift+B', key('KeyB', 'B', { ctrlKey: true, shiftKey: true }), 'bookmark'],
    ['Control+Shift+X', key('KeyX', 'X', { ctrlKey: true, shiftKey: true }), 'strike'],
    ['Control+Alt+M', key('KeyM', 'µ', { ctrlKey: true, altKey: true }), 'annotation'],
    ['Control+Alt+1', key('Digit1', '¡', { ctrlKey: true, altKey: true }), 'heading'],
    ['Control+Alt+C', key('KeyC', 'ç', { ctrlKey: true, altKey: true }), 'code'],
    ['Control+Alt+Shift+M', key('KeyM', 'M', { ctrlKey: true, altKey: true, shiftKey: true }), undefined],
    ['Control+Shift+I is no writing action', key('KeyI', 'I', { ctrlKey: true, shiftKey: true }), undefined],
    ['Control+Z is left to the editor', key('KeyZ', 'z', { ctrlKey: true }), undefined],
    ['Control+toString is no action', key('', 'toString', { ctrlKey: true }), undefined],
  ])('%s', (_name, event, action) => {
    expect(writingShortcut(event)).toBe(action);
  });

  it('knows the ten writing actions and nothing else', () => {
    expect(['bold', 'italic', 'strike', 'heading', 'list', 'quote', 'code', 'link', 'annotation', 'bookmark'].every(isWritingAction)).toBe(true);
    expect(['fullscreen', 'table', 'Bold', '', 'constructor', 7].some(isWritingAction)).toBe(false);
  });
});
