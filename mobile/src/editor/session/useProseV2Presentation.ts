import { useCallback, useContext, useEffect, useMemo, useState } from 'react';
import { type LinkPreviewData, loadLinkPreview as loadPreview } from '@/editor/linkPreview';
import { READING_PRIMARY_FALLBACK, type ReadingPresentation, resolveReadingPresentation, useReadingAppearance } from '@/editor/renderer';
import { readPreviewDirection, savePreviewDirection } from '@/editor/reading';
import { bytesToBase64 } from '@/files/bytesToBase64';
import { getRemoteFontBytes } from '@/theme/fonts';
import { UIFontContext, useOptionalTheme } from '@/theme/ThemeContext';
import type { DocumentTypography } from '@/theme/typography';

/** How the writing session draws its document: typography, the preview's presentation, font and direction. */
export interface ProseV2Presentation {
  loadLinkPreview(url: string): Promise<LinkPreviewData | null>;
  typography: DocumentTypography;
  readingPresentation: ReadingPresentation;
  font?: { family: string; uri: string };
  vertical: boolean;
  setVertical(vertical: boolean): void;
}

/** The link preview loader, answering null where it would fail. */
const loadLinkPreview = (url: string): Promise<LinkPreviewData | null> => loadPreview(url).catch(() => null);

/**
 * The session's presentation: the document typography of the theme, the reading presentation of the preview
 * (dialogue in the theme's primary colour), the loaded font's bytes for the editor and the stored preview
 * direction.
 */
export function useProseV2Presentation(): ProseV2Presentation {
  const typography = useContext(UIFontContext);
  const theme = useOptionalTheme();
  const { appearance } = useReadingAppearance();
  const primary = theme ? theme.tokens[theme.colorScheme].primary : READING_PRIMARY_FALLBACK;
  const readingPresentation = useMemo(() => resolveReadingPresentation(typography, appearance, primary), [typography, appearance, primary]);
  const [font, setFont] = useState<{ family: string; uri: string } | undefined>(undefined);
  const [vertical, setVerticalState] = useState(false);
  const family = theme?.fontsLoaded === false ? undefined : typography.fontFamily;

  useEffect(() => {
    let live = true;
    setFont(undefined);
    if (family === undefined) return undefined;
    getRemoteFontBytes(family).then((bytes) => {
      if (live) setFont({ family, uri: `data:font/ttf;base64,${bytesToBase64(bytes)}` });
    }, () => undefined);
    return () => {
      live = false;
    };
  }, [family]);

  useEffect(() => {
    let live = true;
    readPreviewDirection().then((stored) => {
      if (live) setVerticalState(stored);
    }, () => undefined);
    return () => {
      live = false;
    };
  }, []);

  const setVertical = useCallback((next: boolean) => {
    setVerticalState(next);
    void savePreviewDirection(next).catch(() => undefined);
  }, []);

  return { loadLinkPreview, typography, readingPresentation, ...(font ? { font } : {}), vertical, setVertical };
}
