import { describe, expect, it, vi } from 'vitest';
import { createEditScope } from './editScope';

const target = () => ({ focus: vi.fn(), undo: vi.fn(), redo: vi.fn() });

describe('edit scope', () => {
  it('restores the captured target only while nothing has changed', () => {
    const scope = createEditScope();
    const title = target();
    const body = target();
    scope.register('title', title);
    scope.register('body', body);
    scope.focus('title');
    const captured = scope.capture();
    scope.blur('title');
    expect(scope.restore(captured)).toBe(true);
    expect(title.focus).toHaveBeenCalledTimes(1);

    // Another input took focus in between.
    const again = scope.capture();
    scope.focus('body');
    scope.blur('body');
    expect(scope.restore(again)).toBe(false);

    // An input method is composing.
    scope.focus('title');
    const composingCapture = scope.capture();
    scope.blur('title');
    scope.composition('body', true);
    expect(scope.restore(composingCapture)).toBe(false);
    expect(scope.history('undo')).toBe(false);
    scope.composition('body', false);

    // A capture of another scope never restores here.
    const other = createEditScope();
    other.register('title', target());
    other.focus('title');
    expect(scope.restore(other.capture())).toBe(false);
  });

  it('refuses a capture whose target was registered again, and tracks intent', () => {
    const scope = createEditScope();
    const removeFirst = scope.register('title', target());
    scope.focus('title');
    const captured = scope.capture();
    const check = scope.captureIntent();
    expect(check()).toBe(true);
    const second = target();
    scope.register('title', second);
    removeFirst(); // removing the replaced registration leaves the new one
    expect(check()).toBe(false);
    expect(scope.restore(captured)).toBe(false);
    scope.focus('title');
    expect(scope.history('redo')).toBe(true);
    expect(second.redo).toHaveBeenCalled();
    expect(scope.interacting()).toBe(true);
  });
});
