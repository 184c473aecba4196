import { describe, expect, it } from 'vitest';
import { onboardingReturnPath } from './onboardingReturnPath';

describe('onboardingReturnPath', () => {
  it.each<[string | null | undefined, string]>([
    [null, '/library'],
    [undefined, '/library'],
    ['', '/library'],
    ['library', '/library'],
    ['https://evil.example/', '/library'],
    ['//evil.example/library', '/library'],
    ['/onboarding', '/library'],
    ['/onboarding/result', '/library'],
    ['/share/token#key', '/library'],
    ['/auth/reset-password', '/library'],
    // Read by browsers as "//evil.example", and a path with a control character: both leave the library.
    ['/\\evil.example', '/library'],
    ['/book/1\u0000', '/library'],
    ['/next?to=https://evil.example', '/library'],
    ['/library', '/library'],
    ['/book/b%201', '/book/b%201'],
    ['/search?q=sea', '/search?q=sea'],
    ['/my/bookmarks', '/my/bookmarks'],
    ['/shared-notes', '/shared-notes'],
  ])('%j opens %s', (stored, opened) => {
    expect(onboardingReturnPath(stored)).toBe(opened);
  });
});
