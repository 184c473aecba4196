// @vitest-environment happy-dom
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import { parseWorld } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { worldCardConfig } from './cardConfig';
import { CardCollection } from './CardCollection';

const view = useTestRoot();
beforeAll(() => baseI18nInitialization.then(() => i18n.changeLanguage('en')));

const world = parseWorld(`<!--tavrin:world-->

## Harbour
<!-- tavrin:world:id h -->
- 분류: 장소
- 한 줄 설명: Where the ships come in

## Lighthouse
<!-- tavrin:world:id l -->
- 분류: place
- 한 줄 설명: Guides the ships

## Guild
<!-- tavrin:world:id g -->
- 분류: organization
- 자세히: Meets at the harbour
`)!;

const titles = () => [...view.host.querySelectorAll('article h3')].map((title) => title.textContent);
const search = () => view.host.querySelector('input[type="search"]') as HTMLInputElement;
const status = () => view.host.querySelector('[role="status"]')?.textContent;

async function type(text: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(search(), text);
    search().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function press(key: string, shiftKey = false) {
  await act(async () => {
    search().dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true }));
  });
}

describe('card collection', () => {
  it('finds cards by their category’s translated name, steps through results both ways, and clears on Escape', async () => {
    await act(async () => view.root.render(<I18nextProvider i18n={i18n}><CardCollection cards={world.cards} config={worldCardConfig} /></I18nextProvider>));
    expect(titles()).toEqual(['Harbour', 'Lighthouse', 'Guild']);
    // Only the first card starts open.
    expect(view.host.querySelectorAll('dl').length).toBe(1);

    await type('place');
    expect(titles()).toEqual(['Harbour', 'Lighthouse']);
    expect(status()).toBe('1/2');
    expect(view.host.querySelectorAll('dl').length).toBe(2);
    await press('Enter');
    expect(status()).toBe('2/2');
    await press('Enter');
    expect(status()).toBe('1/2');
    await press('Enter', true);
    expect(status()).toBe('2/2');

    await type('HARBOUR');
    expect(titles()).toEqual(['Harbour', 'Guild']);
    expect(view.host.querySelector('mark')?.textContent).toBe('Harbour');

    await type('submarine');
    expect(status()).toBe('No cards match “submarine”.');
    await press('Escape');
    expect(titles()).toEqual(['Harbour', 'Lighthouse', 'Guild']);
  });
});
