import { useEffect, useState } from 'react';
import { base64ToBytes } from '@/files/base64ToBytes';
import { fallbackFonts, fontStack } from '@/theme/fontStacks';

const FAMILY = /^[A-Za-z0-9_-]+$/;
const FONT_URI = 'data:font/ttf;base64,';

/** A downloadable font given to the surface. */
export interface SurfaceFont {
  family: string;
  uri: string;
}

/** Whether a font may become a face of the page: a plain family name and the bytes inline, nothing fetched. */
export function acceptedSurfaceFont(font: SurfaceFont | undefined): font is SurfaceFont {
  return font !== undefined && FAMILY.test(font.family) && font.uri.startsWith(FONT_URI);
}

/**
 * The family the surface writes in: the given font once its face has loaded, the fall-back faces until then
 * and for a font that is not accepted (they also draw the letters the font lacks). The face is removed when the font changes or the surface goes.
 */
export function useSurfaceFont(font: SurfaceFont | undefined): string {
  const [loaded, setLoaded] = useState<string | null>(null);
  const accepted = acceptedSurfaceFont(font);
  const family = accepted ? font.family : null;
  const uri = accepted ? font.uri : null;
  useEffect(() => {
    setLoaded(null);
    if (family === null || uri === null || typeof FontFace !== 'function') return undefined;
    let live = true;
    // The bytes themselves make the face, so nothing in the text is ever read as a style sheet's url().
    let face: FontFace;
    try {
      face = new FontFace(family, base64ToBytes(uri.slice(FONT_URI.length)).buffer as ArrayBuffer);
    } catch {
      return undefined;
    }
    document.fonts.add(face);
    face.load().then(() => {
      if (live) setLoaded(`${family}\n${uri.length}`);
    }, () => undefined);
    return () => {
      live = false;
      document.fonts.delete(face);
    };
  }, [family, uri]);
  return family !== null && uri !== null && loaded === `${family}\n${uri.length}` ? fontStack(family) : fallbackFonts();
}
