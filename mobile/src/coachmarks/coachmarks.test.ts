import { describe, expect, it } from 'vitest';
import { coachmarkDefinitions } from './coachmarkDefinitions';
import type { CoachmarkAnchor } from './CoachmarkContext';
import { coachmarkLayout, roundedSpotlightPath } from './coachmarkGeometry';
import { parseCoachmarkPreferences } from './coachmarkPreferences';
import { coachmarkProgress, coachmarkToursToSuppress, selectCoachmarkAnchors } from './selectCoachmarkAnchors';

let keys = 0;
const anchor = (id: string, route = '/library', layer = 'screen'): CoachmarkAnchor => ({
  key: `k${(keys += 1)}`, id, route, layer, borderRadius: 12, measure: () => undefined, reveal: () => undefined,
});
const none = { completed: [], suppressed: [] };
const ids = (anchors: CoachmarkAnchor[]) => anchors.map((a) => a.id);

describe('coach-mark selection', () => {
  const home = [anchor('homeRecent.continue'), anchor('book.write'), anchor('home.search'), anchor('home.create'), anchor('home.search')];

  it('runs the tour with the lowest order first, each id once, in order', () => {
    expect(ids(selectCoachmarkAnchors(home, '/library', 'screen', none, new Set(), new Map())))
      .toEqual(['home.create', 'home.search', 'homeRecent.continue']);
    // Once the home tour is completed the book tour starts.
    expect(ids(selectCoachmarkAnchors(home, '/library', 'screen', { completed: ['home'], suppressed: [] }, new Set(), new Map())))
      .toEqual(['book.write']);
  });

  it('skips steps below the progress, paused tours, other routes and layers, and unknown ids', () => {
    const progress = new Map([['home', 5]]);
    expect(ids(selectCoachmarkAnchors(home, '/library', 'screen', none, new Set(), progress))).toEqual(['homeRecent.continue']);
    expect(ids(selectCoachmarkAnchors(home, '/library', 'screen', none, new Set(['home']), new Map()))).toEqual(['book.write']);
    expect(selectCoachmarkAnchors(home, '/my', 'screen', none, new Set(), new Map())).toEqual([]);
    expect(selectCoachmarkAnchors([anchor('nope.step'), anchor('home.create', '/library', '3')], '/library', 'screen', none, new Set(), new Map())).toEqual([]);
  });

  it('suppresses the neighbouring tours, and book together with story list', () => {
    const bookScreen = [anchor('book.write', '/book/1'), anchor('reading.menu', '/book/1'), anchor('my.sync', '/my')];
    expect(coachmarkToursToSuppress(bookScreen[0], bookScreen).sort()).toEqual(['book', 'reading', 'storyList']);
    const list = anchor('storyList.actions', '/list');
    expect(coachmarkToursToSuppress(list, [list]).sort()).toEqual(['book', 'storyList']);
  });

  it('shows no tour at all while every tip is turned off', () => {
    expect(selectCoachmarkAnchors(home, '/library', 'screen', { ...none, off: true }, new Set(), new Map())).toEqual([]);
  });

  it('counts two targets with the same id once in the progress text', () => {
    const [, , search] = home;
    expect(coachmarkProgress(search, home)).toEqual({ current: 2, total: 3 });
  });

  it('holds 56 definitions with no order 39', () => {
    const orders = Object.values(coachmarkDefinitions).map((d) => d.order);
    expect(orders).toHaveLength(56);
    expect(orders).not.toContain(39);
    expect(new Set(orders).size).toBe(56);
  });
});

describe('coach-mark preferences and geometry', () => {
  it('reads the stored choices and refuses malformed ones', () => {
    expect(parseCoachmarkPreferences(null)).toEqual(none);
    expect(parseCoachmarkPreferences('{"completed":["home"],"suppressed":[]}')).toEqual({ completed: ['home'], suppressed: [] });
    expect(parseCoachmarkPreferences('{"completed":[],"suppressed":["home"],"off":true}')).toEqual({ completed: [], suppressed: ['home'], off: true });
    expect(parseCoachmarkPreferences('{"completed":[],"suppressed":[],"off":false}')).toEqual(none);
    for (const bad of ['{"completed":[1],"suppressed":[]}', '{"completed":[]}', 'nope', '[]', '{"completed":[],"suppressed":[],"off":"yes"}']) {
      expect(() => parseCoachmarkPreferences(bad), bad).toThrow('Invalid coachmark preferences');
    }
  });

  it('puts the card below a target with room, above one near the bottom, kept inside the edges', () => {
    const top = coachmarkLayout(1280, 800, { top: 0, bottom: 0 }, { x: 1200, y: 100, width: 60, height: 40 }, 12);
    expect(top).toMatchObject({ cardWidth: 560, cardLeft: 1280 - 16 - 560, cardTop: 158, below: true, nearBottom: false, buttonsAtTop: false });
    const low = coachmarkLayout(400, 800, { top: 0, bottom: 0 }, { x: 10, y: 700, width: 100, height: 40 }, 40);
    expect(low).toMatchObject({ cardWidth: 368, cardLeft: 16, cardTop: 700 - 18 - 150, below: false, nearBottom: true, radius: 20 });
    expect(coachmarkLayout(400, 300, { top: 0, bottom: 0 }, { x: 0, y: 200, width: 10, height: 10 }, 12).cardTop).toBe(90);
  });

  it('draws the viewport and the rounded hole in one path', () => {
    expect(roundedSpotlightPath(100, 80, { x: 10, y: 20, width: 30, height: 20 }, 5)).toBe(
      'M0 0H100V80H0ZM15 20H35Q40 20 40 25V35Q40 40 35 40H15Q10 40 10 35V25Q10 20 15 20Z',
    );
  });
});
