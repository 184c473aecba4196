import type { CharacterCrop } from '@/records';

/** The face square of a crop on a picture: its side and top-left corner, in the picture's pixels. */
export interface CropSquare {
  readonly side: number;
  readonly x: number;
  readonly y: number;
}

/** A corner of the face square that a drag can move. */
export type CropCorner = 'tl' | 'tr' | 'bl' | 'br';

/** The most a crop zooms: the face square is never smaller than a sixth of the shorter side. */
const MAX_ZOOM = 6;

/** The face square of `crop` on a picture of `width` x `height`. */
export function cropSelection(width: number, height: number, crop: CharacterCrop): CropSquare {
  const side = Math.min(width, height) / crop.zoom;
  return { side, x: (width - side) * crop.x, y: (height - side) * crop.y };
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The crop of a face square, its position clamped inside the picture. */
function cropOf(width: number, height: number, side: number, x: number, y: number): CharacterCrop {
  const left = clamp(x, 0, width - side);
  const top = clamp(y, 0, height - side);
  return {
    zoom: Math.min(width, height) / side,
    x: width - side > 0 ? left / (width - side) : 0.5,
    y: height - side > 0 ? top / (height - side) : 0.5,
  };
}

/**
 * The crop after a drag of (dx, dy) from the square `start`: the whole square moves, or with a corner the
 * opposite corner stays and the side changes by the mean movement away from it, between a sixth of the
 * shorter side and what fits up to the picture's edges.
 */
export function updateCropSelection(width: number, height: number, start: CropSquare, dx: number, dy: number, corner?: CropCorner): CharacterCrop {
  if (corner === undefined) return cropOf(width, height, start.side, start.x + dx, start.y + dy);
  const left = corner === 'tl' || corner === 'bl';
  const up = corner === 'tl' || corner === 'tr';
  // The fixed corner, opposite the dragged one.
  const fixedX = left ? start.x + start.side : start.x;
  const fixedY = up ? start.y + start.side : start.y;
  const grow = ((left ? -dx : dx) + (up ? -dy : dy)) / 2;
  const room = Math.min(left ? fixedX : width - fixedX, up ? fixedY : height - fixedY);
  const side = clamp(start.side + grow, Math.min(width, height) / MAX_ZOOM, Math.max(room, Math.min(width, height) / MAX_ZOOM));
  return cropOf(width, height, side, left ? fixedX - side : fixedX, up ? fixedY - side : fixedY);
}
