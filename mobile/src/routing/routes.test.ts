import { describe, expect, it } from 'vitest';
import { isSafeInternalReturnPath, isWritingPath, routes } from './routes';

describe('isSafeInternalReturnPath', () => {
  it.each([
    ['/my', true],
    ['/note/1/edit?from=library', true],
    ['//evil.example/path', false],
    ['https://evil.example/', false],
    ['/search?next=https://evil.example', false],
    ['', false],
    [undefined, false],
    [null, false],
    ['my', false],
    ['/\\evil.example', false],
    ['/my\n', false],
    ['/my\u0000x', false],
    ['/\tevil', false],
    ['/my\u007f', false],
  ])('%j -> %s', (path, safe) => {
    expect(isSafeInternalReturnPath(path)).toBe(safe);
  });
});

describe('routes', () => {
  it('encodes every argument and builds the unlock query only when asked', () => {
    expect(routes.bookUnlock('b1')).toBe('/book/b1/unlock');
    expect(routes.bookUnlock('b1', '/note/1/edit')).toBe('/book/b1/unlock?returnTo=%2Fnote%2F1%2Fedit');
    expect(routes.editNote('a/b c')).toBe('/note/a%2Fb%20c/edit');
    expect(routes.bookPrivacy('?')).toBe('/book/%3F/settings/privacy');
    expect([routes.bookmarks, routes.publications, routes.appUnlock]).toEqual(['/my/bookmarks', '/my/publications', '/security/unlock']);
  });
});

describe('isWritingPath', () => {
  it.each([
    ['/write', true],
    ['/note/abc/edit', true],
    ['/note//edit', false],
    ['/note/a/b/edit', false],
    ['/note/abc', false],
    ['/write/x', false],
    ['/library', false],
  ])('%s -> %s', (path, writing) => {
    expect(isWritingPath(path)).toBe(writing);
  });
});
