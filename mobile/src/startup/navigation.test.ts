import { describe, expect, it } from 'vitest';
import { floatingTabClearance, initialFloatingTab, isSelected, keepsTabClearance, reduceFloatingTab, type FloatingTabAction } from './navigation';

describe('isSelected', () => {
  it.each([
    ['/note/1/edit', '/write', true],
    ['/note/1/edit', '/library', false],
    ['/library', '/library', true],
    ['/book/b1', '/library', true],
    ['/note/n1', '/library', true],
    ['/search', '/library', true],
    ['/trash', '/library', true],
    ['/my/bookmarks', '/my', true],
    ['/mystery', '/my', false],
    ['/write', '/write', true],
    ['/resources', '/library', false],
  ])('on %s, %s is selected: %s', (path, href, selected) => {
    expect(isSelected(path, href)).toBe(selected);
  });
});

describe('reduceFloatingTab', () => {
  const run = (actions: FloatingTabAction[], path = '/library') => actions.reduce(reduceFloatingTab, initialFloatingTab(path));

  it('starts hidden only in the editor', () => {
    expect(initialFloatingTab('/note/1/edit').visible).toBe(false);
    expect(initialFloatingTab('/my').visible).toBe(true);
  });

  it('never hides when scrolling down in steps below 6', () => {
    const steps = Array.from({ length: 20 }, (_, i) => ({ type: 'scroll', y: (i + 1) * 5 }) as const);
    expect(run(steps)).toMatchObject({ visible: true, lastY: 100 });
  });

  it('hides on a real scroll down, shows on scroll up and at the top', () => {
    expect(run([{ type: 'scroll', y: 40 }])).toMatchObject({ visible: false, preferredVisible: false, lastY: 40 });
    expect(run([{ type: 'scroll', y: 40 }, { type: 'scroll', y: 20 }])).toMatchObject({ visible: true, lastY: 20 });
    expect(run([{ type: 'scroll', y: 40 }, { type: 'scroll', y: 0 }])).toMatchObject({ visible: true, preferredVisible: true, lastY: 0 });
  });

  it('keeps the bar away while the keyboard or an overlay shows, then restores the preference', () => {
    const covered = run([{ type: 'keyboard', visible: true }, { type: 'scroll', y: -5 }]);
    expect(covered).toMatchObject({ visible: false, preferredVisible: true });
    expect(reduceFloatingTab(covered, { type: 'keyboard', visible: false }).visible).toBe(true);
    const overlay = run([{ type: 'overlay', visible: true }, { type: 'scroll', y: 30 }, { type: 'scroll', y: 10 }]);
    expect(overlay).toMatchObject({ visible: false, preferredVisible: true });
    expect(run([{ type: 'scroll', y: 30 }, { type: 'reset', visible: true }])).toMatchObject({ visible: true, lastY: 0 });
  });
});

describe('tab clearance', () => {
  it('keeps 92 by default and leaves it to the screens that make room themselves', () => {
    expect(floatingTabClearance({ bottom: 0 })).toBe(92);
    expect(floatingTabClearance({ bottom: 30 })).toBe(106);
    expect(['/write', '/library', '/my', '/book/1', '/note/2'].map(keepsTabClearance)).toEqual([false, false, false, false, false]);
    expect(['/search', '/my/bookmarks'].map(keepsTabClearance)).toEqual([true, true]);
  });
});
