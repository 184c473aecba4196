import { type Card, castPosition } from '@/formats';

/** The map's view: a zoom factor and the pan offset in pixels (screen = world × scale + offset). */
export interface CastCamera {
  readonly scale: number;
  readonly x: number;
  readonly y: number;
}

/** A point in pixels. */
export interface CastPoint {
  readonly x: number;
  readonly y: number;
}

/** A named card placed on the canvas, in canvas pixels. */
export interface CastNode extends CastPoint {
  readonly card: Card;
}

/** Smallest and largest zoom factors of the map. */
export const MIN_CAST_ZOOM = 0.6;
export const MAX_CAST_ZOOM = 2.4;

/** The camera before any fit: no zoom, no pan. */
export const DEFAULT_CAST_CAMERA: CastCamera = { scale: 1, x: 0, y: 0 };

/** Width used until the view has been measured. */
export const CAST_DEFAULT_WIDTH = 340;

/** Height of the control bar under the canvas. */
export const CAST_CONTROL_BAR = 56;

const NARROW = 600;
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Below this width the map draws its small sizes. */
export function castNarrow(width: number): boolean {
  return width < NARROW;
}

/** Canvas height for a canvas width: 440 px on narrow views, else 600. */
export function castCanvasHeight(width: number): number {
  return castNarrow(width) ? 440 : 600;
}

/** Node radius: the cards share 3/4 of the width, between 14 px and 27 (narrow) or 40. */
export function castNodeRadius(width: number, count: number): number {
  return Math.min(castNarrow(width) ? 27 : 40, Math.max(14, (0.75 * width) / count));
}

/** A position on the 0 … 1 canvas, clamped so a node of radius `r` keeps its disc and name on it. */
export function clampCastPoint(point: CastPoint, r: number, width: number, height: number): CastPoint {
  return {
    x: clamp(point.x, (r + 12) / width - 1 / 3, 4 / 3 - (r + 12) / width),
    y: clamp(point.y, (r + 12) / height - 1 / 3, 4 / 3 - (r + 40) / height),
  };
}

/**
 * The cards with a name, placed in canvas pixels at their stored or circle position; `moved` overrides
 * the position of a card being dragged (0 … 1 units).
 */
export function castPlaced(
  cards: readonly Card[], width: number, height: number, moved?: { readonly id: string; readonly point: CastPoint },
): CastNode[] {
  const named = cards.filter((card) => card.name.trim() !== '');
  const r = castNodeRadius(width, named.length);
  return named.map((card, index) => {
    const raw = moved?.id === card.id ? moved.point : castPosition(card, index, named.length);
    const point = clampCastPoint(raw, r, width, height);
    return { card, x: point.x * width, y: point.y * height };
  });
}

/** The camera kept within its zoom range and within a third of the canvas beyond each edge. */
export function clampCastCamera(camera: CastCamera, width: number, height: number): CastCamera {
  const scale = clamp(camera.scale, MIN_CAST_ZOOM, MAX_CAST_ZOOM);
  return {
    scale,
    x: clamp(camera.x, width - (4 / 3) * width * scale, (1 / 3) * width * scale),
    y: clamp(camera.y, height - (4 / 3) * height * scale, (1 / 3) * height * scale),
  };
}

/** The camera at another zoom, keeping the screen point `anchor` over the same place of the drawing. */
export function zoomCamera(
  camera: CastCamera, scale: number, width: number, height: number, anchor: CastPoint = { x: 400, y: 320 },
): CastCamera {
  const next = clamp(scale, MIN_CAST_ZOOM, MAX_CAST_ZOOM);
  const worldX = (anchor.x - camera.x) / camera.scale;
  const worldY = (anchor.y - camera.y) / camera.scale;
  return clampCastCamera({ scale: next, x: anchor.x - worldX * next, y: anchor.y - worldY * next }, width, height);
}

/**
 * The camera that shows the given nodes (with room for their discs and name pills) centred above the
 * control area, at a zoom between 0.6 and 1.2; the default camera without nodes.
 */
export function fitCamera(nodes: readonly CastPoint[], r: number, width: number, height: number): CastCamera {
  if (nodes.length === 0) return DEFAULT_CAST_CAMERA;
  const left = Math.min(...nodes.map((node) => node.x)) - (r + 20);
  const right = Math.max(...nodes.map((node) => node.x)) + (r + 20);
  const top = Math.min(...nodes.map((node) => node.y)) - (r + 20);
  const bottom = Math.max(...nodes.map((node) => node.y)) + (r + 48);
  const scale = clamp(Math.min((width - 24) / (right - left), (height - 72) / (bottom - top)), 0.6, 1.2);
  const centreX = (left + right) / 2;
  const centreY = (top + bottom) / 2;
  return clampCastCamera({ scale, x: width / 2 - centreX * scale, y: (height - 48) / 2 - centreY * scale }, width, height);
}

/** The other node nearest to `point` whose centre lies within r + 18 px of it, if any. */
export function castConnectionTarget(nodes: readonly CastNode[], fromId: string, point: CastPoint, r: number): CastNode | undefined {
  let best: CastNode | undefined;
  let bestDistance = r + 18;
  for (const node of nodes) {
    if (node.card.id === fromId) continue;
    const distance = Math.hypot(node.x - point.x, node.y - point.y);
    if (distance <= bestDistance) {
      best = node;
      bestDistance = distance;
    }
  }
  return best;
}

/** The drawn shape of one edge: a quadratic curve with its end points, label point and arrow strokes. */
export interface CastCurve {
  readonly start: CastPoint;
  readonly control: CastPoint;
  readonly end: CastPoint;
  readonly mid: CastPoint;
  readonly path: string;
  /** Arrowhead strokes, each from the tip to a point 12 px back. */
  readonly arrows: readonly (readonly [CastPoint, CastPoint])[];
}

const ARROW_LENGTH = 12;
const ARROW_ANGLE = 0.45;

function arrowStrokes(tip: CastPoint, from: CastPoint): [CastPoint, CastPoint][] {
  const angle = Math.atan2(tip.y - from.y, tip.x - from.x);
  return [-ARROW_ANGLE, ARROW_ANGLE].map((turn) => [
    tip,
    { x: tip.x - ARROW_LENGTH * Math.cos(angle + turn), y: tip.y - ARROW_LENGTH * Math.sin(angle + turn) },
  ]);
}

function towards(from: CastPoint, to: CastPoint, distance: number): CastPoint {
  const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
  return { x: from.x + ((to.x - from.x) / length) * distance, y: from.y + ((to.y - from.y) / length) * distance };
}

const round = (value: number) => Math.round(value * 100) / 100;

/**
 * The curve from one node to another. Its control point stands off the midpoint by
 * min(90, max(65 for a pair with a reverse edge, else 0; 0.2 × distance)); a single edge bends away from
 * the canvas centre, a pair always to the same side of its direction so that the two curves part.
 */
export function castEdgeCurve(
  from: CastPoint, to: CastPoint, r: number, paired: boolean, centre: CastPoint, arrow: 'none' | 'single' | 'double',
): CastCurve {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const distance = Math.hypot(dx, dy) || 1;
  const offset = Math.min(90, Math.max(paired ? 65 : 0, 0.2 * distance));
  const normal = { x: -dy / distance, y: dx / distance };
  const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
  let side = 1;
  if (!paired) {
    const outward = (mid.x - centre.x) * normal.x + (mid.y - centre.y) * normal.y;
    side = outward < 0 ? -1 : 1;
  }
  const control = { x: mid.x + normal.x * offset * side, y: mid.y + normal.y * offset * side };
  const start = towards(from, control, r + 6);
  const end = towards(to, control, r + 6);
  const curveMid = {
    x: 0.25 * start.x + 0.5 * control.x + 0.25 * end.x,
    y: 0.25 * start.y + 0.5 * control.y + 0.25 * end.y,
  };
  const arrows = [
    ...(arrow === 'none' ? [] : arrowStrokes(end, control)),
    ...(arrow === 'double' ? arrowStrokes(start, control) : []),
  ];
  const path = `M${round(start.x)} ${round(start.y)} Q${round(control.x)} ${round(control.y)} ${round(end.x)} ${round(end.y)}`;
  return { start, control, end, mid: curveMid, path, arrows };
}
