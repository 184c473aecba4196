/** Icon and disc colours of the settings button drawn on a cover. */
export interface CoverContrast {
  readonly dark: boolean;
  readonly icon: string;
  readonly disc: string;
}

/** White on near-black for dark covers, near-black on off-white for light ones. */
export const contrastFor = (dark: boolean): CoverContrast =>
  dark ? { dark, icon: '#ffffff', disc: '#111110' } : { dark, icon: '#111111', disc: '#faf9f7' };

const linear = (channel: number) => {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};

/**
 * Whether RGBA pixels read as dark: their mean relative luminance L (sRGB linearised; transparent parts
 * composited over black in dark mode and white otherwise) is dark when white's contrast, 1.05 / (L + 0.05),
 * exceeds black's, (L + 0.05) / 0.05.
 */
export function pixelsAreDark(pixels: ArrayLike<number>, darkMode: boolean): boolean {
  const backdrop = darkMode ? 0 : 255;
  let sum = 0;
  const count = Math.floor(pixels.length / 4);
  if (count === 0) return darkMode;
  for (let index = 0; index < count; index += 1) {
    const alpha = pixels[index * 4 + 3] / 255;
    const [r, g, b] = [0, 1, 2].map((offset) => pixels[index * 4 + offset] * alpha + backdrop * (1 - alpha));
    sum += 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  }
  const luminance = sum / count;
  return 1.05 / (luminance + 0.05) > (luminance + 0.05) / 0.05;
}

/**
 * The region of an image of `width` x `height` under the settings button: the image cropped to 3 : 4 around
 * its centre, then 70 % to 100 % of that crop's width and its top 25 %.
 */
export function contrastRegion(width: number, height: number): { x: number; y: number; width: number; height: number } {
  const cropWidth = Math.min(width, (height * 3) / 4);
  const cropHeight = Math.min(height, (width * 4) / 3);
  const left = (width - cropWidth) / 2;
  const top = (height - cropHeight) / 2;
  return { x: left + cropWidth * 0.7, y: top, width: cropWidth * 0.3, height: cropHeight * 0.25 };
}

/** Most covers whose contrast is remembered. */
export const CONTRAST_CACHE_SIZE = 256;

/** A bounded memory of sampled covers, oldest dropped first. */
export class ContrastCache {
  private readonly entries = new Map<string, boolean>();

  constructor(private readonly limit = CONTRAST_CACHE_SIZE) {}

  get(key: string): boolean | undefined {
    return this.entries.get(key);
  }

  set(key: string, dark: boolean): void {
    this.entries.delete(key);
    this.entries.set(key, dark);
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }

  get size(): number {
    return this.entries.size;
  }
}
