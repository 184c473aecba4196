import { useEffect, useState } from 'react';
import { loadImageElement } from '@/images/canvasCodec';
import { useSchemeName } from '@/kit/useThemeColors';
import { ContrastCache, type CoverContrast, contrastFor, contrastRegion, pixelsAreDark } from './coverContrast';

const cache = new ContrastCache();
const SAMPLE = 8;

/** Samples the region under the settings button of a cover scaled to 8 x 8 pixels. */
async function sampleCover(uri: string, darkMode: boolean): Promise<boolean> {
  const image = await loadImageElement(uri);
  const region = contrastRegion(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement('canvas');
  canvas.width = SAMPLE;
  canvas.height = SAMPLE;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (context === null) throw new Error('COVER_SAMPLE_UNAVAILABLE');
  context.drawImage(image, region.x, region.y, region.width, region.height, 0, 0, SAMPLE, SAMPLE);
  return pixelsAreDark(context.getImageData(0, 0, SAMPLE, SAMPLE).data, darkMode);
}

/**
 * The settings button colours for a cover: sampled once per cover and scheme (a failed sample is
 * forgotten); until sampled, and without a cover, the theme's mode decides.
 */
export function useCoverContrast(uri: string | undefined): CoverContrast {
  const darkMode = useSchemeName() === 'dark';
  const key = uri === undefined ? undefined : `${darkMode ? 'dark' : 'light'}:${uri}`;
  const [sampled, setSampled] = useState<{ key: string; dark: boolean } | null>(null);
  useEffect(() => {
    if (uri === undefined || key === undefined || cache.get(key) !== undefined) return undefined;
    let live = true;
    sampleCover(uri, darkMode).then((dark) => {
      cache.set(key, dark);
      if (live) setSampled({ key, dark });
    }, () => undefined);
    return () => {
      live = false;
    };
  }, [uri, key, darkMode]);
  const known = key === undefined ? undefined : cache.get(key) ?? (sampled?.key === key ? sampled.dark : undefined);
  return contrastFor(known ?? darkMode);
}
