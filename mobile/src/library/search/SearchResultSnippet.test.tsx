// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { SearchResultSnippet, snippetParts } from './SearchResultSnippet';

const view = useTestRoot();

describe('search result snippet', () => {
  it.each([
    ['plain', [{ text: 'plain', marked: false }]],
    ['a <mark>sea</mark> b <mark>Sea</mark>', [
      { text: 'a ', marked: false }, { text: 'sea', marked: true }, { text: ' b ', marked: false }, { text: 'Sea', marked: true },
    ]],
    ['</mark>stray <mark>open', [{ text: 'stray ', marked: false }, { text: 'open', marked: false }]],
    ['<mark></mark>', []],
  ])('%s', (snippet, parts) => {
    expect(snippetParts(snippet)).toEqual(parts);
  });

  it('renders markup in a snippet as text, only the matches highlighted', async () => {
    await act(async () => view.root.render(<SearchResultSnippet snippet={'<img src=x onerror="alert(1)"> <mark>sea</mark> <b>bold</b>'} />));
    const snippet = view.host.querySelector('[data-testid="search-snippet"]') as HTMLElement;
    expect(snippet.querySelectorAll('img, b')).toHaveLength(0);
    expect([...snippet.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['sea']);
    expect(snippet.textContent).toBe('<img src=x onerror="alert(1)"> sea <b>bold</b>');
  });
});
