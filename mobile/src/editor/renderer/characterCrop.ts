import type { CharacterCrop } from '@/records';

/** The crop of a portrait that shows the middle of the picture unzoomed. */
export const defaultCharacterCrop: CharacterCrop = Object.freeze({ zoom: 1, x: 0.5, y: 0.5 });

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, Number.isFinite(value) ? value : low));

/** A crop with zoom within 1 to 6 and x, y within 0 to 1. */
export function clampCharacterCrop(crop: CharacterCrop): CharacterCrop {
  return { zoom: clamp(crop.zoom, 1, 6), x: clamp(crop.x, 0, 1), y: clamp(crop.y, 0, 1) };
}

/** Where a picture of `width` x `height` sits inside a circle of `size` under a crop. */
export function characterCropFrame(size: number, width: number, height: number, crop: CharacterCrop) {
  const scale = Math.max(size / width, size / height) * crop.zoom;
  const frameWidth = width * scale;
  const frameHeight = height * scale;
  return { width: frameWidth, height: frameHeight, left: -(frameWidth - size) * crop.x, top: -(frameHeight - size) * crop.y };
}
