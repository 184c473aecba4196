import { describe, expect, it } from 'vitest';
import { buildRouteTable, type RouteNode } from './routeTable';

// The real route files, so that a misplaced or misnamed file shows up here.
const files = import.meta.glob(['../../app/**/*.tsx', '!../../app/**/*.test.tsx']);
const keys = Object.fromEntries(Object.keys(files).map((key) => [key.replace(/^(\.\.\/)+app\//, ''), key.replace(/^(\.\.\/)+app\//, '')]));

// Every full path the table matches, with the chain of layout files that wrap it.
function flatten(nodes: RouteNode<string>[], prefix = '', layouts: string[] = []): string[] {
  return nodes.flatMap((node) => {
    const path = node.path === undefined ? prefix : `${prefix.replace(/\/$/, '')}/${node.path.replace(/^\//, '')}`;
    if (node.children) return flatten(node.children, path, [...layouts, node.file]);
    const full = node.index ? (prefix || '/') : path;
    return [`${full} <- ${[...layouts, node.file].join(' > ')}`];
  });
}

describe('buildRouteTable', () => {
  it('turns the route files into the application\'s paths', () => {
    expect(flatten(buildRouteTable(keys)).sort()).toEqual([
      '/ <- _layout.tsx > index.tsx',
      '/account <- _layout.tsx > account.tsx',
      '/auth/reset-password <- _layout.tsx > auth/reset-password.tsx',
      '/book/:bookId <- _layout.tsx > (library)/_layout.tsx > (library)/book/[bookId].tsx',
      '/book/:bookId/resources <- _layout.tsx > (library)/_layout.tsx > (library)/book/[bookId]/resources.tsx',
      '/book/:bookId/settings <- _layout.tsx > (library)/_layout.tsx > (library)/book/[bookId]/settings.tsx',
      '/book/:bookId/settings/privacy <- _layout.tsx > (library)/_layout.tsx > (library)/book/[bookId]/settings/privacy.tsx',
      '/book/:bookId/unlock <- _layout.tsx > (library)/_layout.tsx > (library)/book/[bookId]/unlock.tsx',
      '/library <- _layout.tsx > (library)/_layout.tsx > (library)/library.tsx',
      '/my <- _layout.tsx > (library)/_layout.tsx > (library)/my.tsx',
      '/my/bookmarks <- _layout.tsx > (library)/_layout.tsx > (library)/my/bookmarks.tsx',
      '/my/publications <- _layout.tsx > (library)/_layout.tsx > (library)/my/publications.tsx',
      '/note/:noteId <- _layout.tsx > (library)/_layout.tsx > (library)/note/[noteId].tsx',
      '/note/:noteId/edit <- _layout.tsx > (library)/_layout.tsx > (library)/note/[noteId]/edit.tsx',
      '/onboarding <- _layout.tsx > onboarding/_layout.tsx > onboarding/index.tsx',
      '/onboarding/provider <- _layout.tsx > onboarding/_layout.tsx > onboarding/provider.tsx',
      '/onboarding/result <- _layout.tsx > onboarding/_layout.tsx > onboarding/result.tsx',
      '/recent <- _layout.tsx > (library)/_layout.tsx > (library)/recent.tsx',
      '/resources <- _layout.tsx > (library)/_layout.tsx > (library)/resources.tsx',
      '/search <- _layout.tsx > (library)/_layout.tsx > (library)/search.tsx',
      '/security/setup-password <- _layout.tsx > security/_layout.tsx > security/setup-password.tsx',
      '/security/unlock <- _layout.tsx > security/_layout.tsx > security/unlock.tsx',
      '/settings <- _layout.tsx > (library)/_layout.tsx > (library)/settings.tsx',
      '/share/:shareToken <- _layout.tsx > share/[shareToken].tsx',
      '/trash <- _layout.tsx > (library)/_layout.tsx > (library)/trash.tsx',
      '/write <- _layout.tsx > (library)/_layout.tsx > (library)/write.tsx',
    ]);
  });

  it('nests a layout inside a group of a parameter directory and lifts pages of layout-less folders', () => {
    const table = buildRouteTable({ 'a/[id]/_layout.tsx': 'L', 'a/[id]/index.tsx': 'I', 'a/[id]/(g)/x.tsx': 'X', 'b/c/d.ts': 'D' });
    expect(table).toEqual([
      { path: 'a/:id', file: 'L', children: [{ index: true, file: 'I' }, { path: 'x', file: 'X' }] },
      { path: 'b/c/d', file: 'D' },
    ]);
  });
});
