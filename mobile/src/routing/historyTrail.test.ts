// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { createBrowserRouter } from 'react-router';
import type { NavigateFunction } from 'react-router';
import { followHistory, goBack, hasEarlierEntry, returnTo } from './historyTrail';

// The application's router over the page's real history, with a screen for every path the cases visit.
function startAt(path: string) {
  window.history.replaceState(null, '', path);
  const router = createBrowserRouter([{ path: '*', element: null }]);
  const stop = followHistory(router);
  const navigate = ((to: string | number, options?: { replace?: boolean }) =>
    typeof to === 'number' ? router.navigate(to) : router.navigate(to, options)) as NavigateFunction;
  const at = () => router.state.location.pathname;
  // A step back lands once the page's history has moved.
  const settled = (path: string) => expect.poll(at, { timeout: 2000, interval: 10 }).toBe(path);
  return { router, navigate, at, settled, stop };
}

let stop: () => void = () => undefined;
afterEach(() => stop());

describe('back from a screen', () => {
  it('a document resumed at start-up goes back to its book, and the book to the library', async () => {
    const app = startAt('/note/d/edit');
    stop = app.stop;
    expect(hasEarlierEntry()).toBe(false);
    goBack(app.navigate, '/book/b');
    await app.settled('/book/b');
    goBack(app.navigate, '/library');
    await app.settled('/library');
  });

  it('leaving a cast editor opened from its reading view returns to that view, and back then leaves it', async () => {
    const app = startAt('/book/b');
    stop = app.stop;
    await app.navigate('/note/c');
    await app.navigate('/note/c/edit');
    returnTo(app.navigate, '/note/c');
    await app.settled('/note/c');
    goBack(app.navigate, '/library');
    await app.settled('/book/b');
  });

  it('a cast editor opened from the book takes the reading view in its place, whose back is the book', async () => {
    const app = startAt('/book/b');
    stop = app.stop;
    await app.navigate('/note/c/edit');
    returnTo(app.navigate, '/note/c');
    await app.settled('/note/c');
    goBack(app.navigate, '/library');
    await app.settled('/book/b');
    expect(hasEarlierEntry()).toBe(false);
  });
});
