import { describe, expect, it } from 'vitest';
import type { Card } from '@/formats';
import {
  castCanvasHeight, castConnectionTarget, castEdgeCurve, castNodeRadius, castPlaced, clampCastCamera, clampCastPoint, fitCamera,
  zoomCamera,
} from './castGeometry';

const card = (id: string, name: string, position?: string): Card => ({
  id, name, values: new Map(position === undefined ? [] : [['위치', position]]),
});

describe('cast map geometry', () => {
  it.each([
    [340, 440], [599, 440], [600, 600], [1200, 600],
  ])('a canvas %i wide is %i high', (width, height) => expect(castCanvasHeight(width)).toBe(height));

  it.each([
    // width, cards, radius
    [340, 3, 27], [340, 20, 14], [340, 12, 21.25], [800, 3, 40], [800, 40, 15], [800, 100, 14], [800, 0, 40],
  ])('a %i px canvas with %i cards draws nodes of radius %d', (width, count, radius) => {
    expect(castNodeRadius(width, count)).toBeCloseTo(radius);
  });

  it.each([
    // point, r, width, height, clamped
    [{ x: 0.5, y: 0.5 }, 20, 800, 600, { x: 0.5, y: 0.5 }],
    [{ x: -5, y: -5 }, 20, 800, 600, { x: 32 / 800 - 1 / 3, y: 32 / 600 - 1 / 3 }],
    [{ x: 5, y: 5 }, 20, 800, 600, { x: 4 / 3 - 32 / 800, y: 4 / 3 - 60 / 600 }],
  ])('a point %o is kept on the canvas', (point, r, width, height, expected) => {
    const clamped = clampCastPoint(point, r, width, height);
    expect(clamped.x).toBeCloseTo(expected.x);
    expect(clamped.y).toBeCloseTo(expected.y);
  });

  it('places only named cards, clamping a position written by hand outside the canvas', () => {
    const nodes = castPlaced([card('a', 'Ann', '9,9'), card('b', '  '), card('c', 'Cy', '0.25,0.5')], 800, 600);
    expect(nodes.map((node) => node.card.id)).toEqual(['a', 'c']);
    // castPosition keeps 4/3 at most; the node clamp then keeps the disc and its name pill on the canvas.
    expect(nodes[0].x).toBeCloseTo((4 / 3 - 52 / 800) * 800);
    expect(nodes[0].y).toBeCloseTo((4 / 3 - 80 / 600) * 600);
    expect(nodes[1]).toMatchObject({ x: 200, y: 300 });
  });

  it.each([
    // camera, width, height, clamped
    [{ scale: 1, x: 0, y: 0 }, 800, 600, { scale: 1, x: 0, y: 0 }],
    [{ scale: 5, x: 0, y: 0 }, 800, 600, { scale: 2.4, x: 0, y: 0 }],
    [{ scale: 0.1, x: 0, y: 0 }, 800, 600, { scale: 0.6, x: 160, y: 120 }],
    [{ scale: 1, x: 900, y: -900 }, 800, 600, { scale: 1, x: 800 / 3, y: -200 }],
  ])('camera %o is clamped', (camera, width, height, expected) => {
    const clamped = clampCastCamera(camera, width, height);
    expect(clamped.scale).toBeCloseTo(expected.scale);
    expect(clamped.x).toBeCloseTo(expected.x);
    expect(clamped.y).toBeCloseTo(expected.y);
  });

  it.each([
    // camera, scale, anchor, expected
    [{ scale: 1, x: 0, y: 0 }, 2, { x: 400, y: 300 }, { scale: 2, x: -400, y: -300 }],
    [{ scale: 1, x: 0, y: 0 }, 1.2, undefined, { scale: 1.2, x: -80, y: -64 }],
    [{ scale: 2, x: -400, y: -300 }, 9, { x: 400, y: 300 }, { scale: 2.4, x: -560, y: -420 }],
  ])('zooming %o to %d keeps the anchor fixed', (camera, scale, anchor, expected) => {
    const next = zoomCamera(camera, scale, 800, 600, anchor);
    expect(next.scale).toBeCloseTo(expected.scale);
    expect(next.x).toBeCloseTo(expected.x);
    expect(next.y).toBeCloseTo(expected.y);
    const point = anchor ?? { x: 400, y: 320 };
    // The drawing point under the anchor stays under it.
    expect((point.x - next.x) / next.scale).toBeCloseTo((point.x - camera.x) / camera.scale);
  });

  it.each([
    // nodes, r, camera
    [[], 20, { scale: 1, x: 0, y: 0 }],
    // one node: a box of 80 × 108 fits at the largest zoom, 1.2, centred on (400, 276): the box centre (400, 314) lands there
    [[{ x: 400, y: 300 }], 20, { scale: 1.2, x: -80, y: -100.8 }],
    // a wide spread needs the smallest zoom
    [[{ x: -200, y: 300 }, { x: 1000, y: 300 }], 20, { scale: 0.60625, x: 157.5, y: 115 }],
  ])('fitting %o', (nodes, r, expected) => {
    const camera = fitCamera(nodes, r, 800, 600);
    expect(camera.scale).toBeCloseTo(expected.scale);
    expect(camera.x).toBeCloseTo(expected.x);
    expect(camera.y).toBeCloseTo(expected.y);
  });

  it('a connection targets the nearest other node within r + 18 px', () => {
    const nodes = castPlaced([card('a', 'A', '0.1,0.5'), card('b', 'B', '0.5,0.5'), card('c', 'C', '0.55,0.5')], 800, 600);
    const r = 20;
    expect(castConnectionTarget(nodes, 'a', { x: 410, y: 300 }, r)?.card.id).toBe('b');
    expect(castConnectionTarget(nodes, 'a', { x: 436, y: 300 }, r)?.card.id).toBe('c');
    expect(castConnectionTarget(nodes, 'a', { x: 400, y: 339 }, r)).toBeUndefined();
    expect(castConnectionTarget(nodes, 'b', { x: 410, y: 300 }, r)?.card.id).toBe('c');
  });

  it.each([
    // from, to, paired, offset of the control point from the midpoint
    [{ x: 100, y: 100 }, { x: 300, y: 100 }, false, 40],
    [{ x: 100, y: 100 }, { x: 700, y: 100 }, false, 90],
    [{ x: 100, y: 100 }, { x: 200, y: 100 }, true, 65],
    [{ x: 100, y: 100 }, { x: 700, y: 100 }, true, 90],
  ])('an edge from %o to %o bends by its offset', (from, to, paired, offset) => {
    const curve = castEdgeCurve(from, to, 20, paired, { x: 400, y: 300 }, 'single');
    const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
    expect(Math.hypot(curve.control.x - mid.x, curve.control.y - mid.y)).toBeCloseTo(offset);
    expect(Math.hypot(curve.start.x - from.x, curve.start.y - from.y)).toBeCloseTo(26);
    expect(Math.hypot(curve.end.x - to.x, curve.end.y - to.y)).toBeCloseTo(26);
  });

  it('a single edge bends away from the centre, a pair parts to both sides, arrows follow the style', () => {
    const centre = { x: 400, y: 300 };
    const above = castEdgeCurve({ x: 100, y: 100 }, { x: 300, y: 100 }, 20, false, centre, 'none');
    expect(above.control.y).toBeLessThan(100);
    expect(above.arrows).toHaveLength(0);
    const there = castEdgeCurve({ x: 100, y: 100 }, { x: 300, y: 100 }, 20, true, centre, 'single');
    const back = castEdgeCurve({ x: 300, y: 100 }, { x: 100, y: 100 }, 20, true, centre, 'double');
    expect(Math.sign(there.control.y - 100)).toBe(-Math.sign(back.control.y - 100));
    expect(there.arrows).toHaveLength(2);
    expect(back.arrows).toHaveLength(4);
    for (const [tip, end] of there.arrows) expect(Math.hypot(end.x - tip.x, end.y - tip.y)).toBeCloseTo(12);
  });
});
