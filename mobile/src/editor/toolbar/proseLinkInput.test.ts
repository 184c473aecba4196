import { describe, expect, it } from 'vitest';
import { proseLinkInput } from './proseLinkInput';

describe('proseLinkInput', () => {
  it.each([
    ['a web address with a space is percent-encoded', 'https://example.com/a b', 'https://example.com/a%20b'],
    ['any case of the scheme', 'HTTP://Example.com/x y?q=a b', 'http://example.com/x%20y?q=a%20b'],
    ['without a space it stays as typed', 'https://Example.com/A', 'https://Example.com/A'],
    ['a space without a web scheme stays', 'mailto:a b@example.com', 'mailto:a b@example.com'],
    ['a control character keeps the text', 'https://example.com/a b\u0007', 'https://example.com/a b\u0007'],
    ['an address that does not parse stays', 'https://exa mple.com/', 'https://exa mple.com/'],
    ['an internal target stays', '#block%3Ap-1', '#block%3Ap-1'],
    ['a script scheme is not rewritten (the engine refuses it)', 'javascript:alert(1) //', 'javascript:alert(1) //'],
  ])('%s', (_case, text, expected) => {
    expect(proseLinkInput(text)).toBe(expected);
  });
});
