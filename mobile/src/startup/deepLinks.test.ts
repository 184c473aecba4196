import { describe, expect, it } from 'vitest';
import { destinationPath, parseDeepLink } from './deepLinks';

describe('deep links', () => {
  it.each([
    ['tavrin://', '/'],
    ['tavrin://home', '/'],
    ['tavrin:///home/', '/'],
    ['tavrin://note/abc', '/note/abc'],
    ['tavrin://note/a%20b', '/note/a%20b'],
    ['tavrin://auth/reset-password?token=t%2F1', '/auth/reset-password?token=t%2F1'],
  ])('%s leads to %s', (url, path) => {
    const link = parseDeepLink(url);
    expect(link && destinationPath(link)).toBe(path);
  });

  it.each(['tavrin://auth/reset-password', 'tavrin://note/a/b', 'tavrin://localhost/', 'not a url', 'tavrin://library'])('ignores %s', (url) => {
    expect(parseDeepLink(url)).toBeNull();
  });
});
