// @vitest-environment happy-dom
import { act, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { useComposedText } from './composedText';

const view = useTestRoot();

function Field({ reported }: { reported: string[] }) {
  const [text, setText] = useState('');
  const composed = useComposedText(setText, (value) => reported.push(value));
  return <input aria-label="field" value={text} {...composed} />;
}

// Types `value` into the field as the browser reports it: the value set, then an input event.
function input(field: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, value);
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

const composition = (field: HTMLInputElement, name: 'compositionstart' | 'compositionend') =>
  field.dispatchEvent(new CompositionEvent(name, { bubbles: true, data: '' }));

describe('a field that reports its text outside input-method compositions', () => {
  it('shows every change, reports typed text at once and composed text only when the composition ends', async () => {
    const reported: string[] = [];
    await act(async () => view.root.render(<Field reported={reported} />));
    const field = view.host.querySelector('input')!;
    await act(async () => input(field, 'Ha'));
    expect(reported).toEqual(['Ha']);
    await act(async () => {
      composition(field, 'compositionstart');
      input(field, 'Ha ㅎ');
      input(field, 'Ha 한');
    });
    expect(field.value).toBe('Ha 한');
    expect(reported).toEqual(['Ha']);
    await act(async () => composition(field, 'compositionend'));
    expect(reported).toEqual(['Ha', 'Ha 한']);
    await act(async () => input(field, 'Ha 한!'));
    expect(reported).toEqual(['Ha', 'Ha 한', 'Ha 한!']);
  });
});
