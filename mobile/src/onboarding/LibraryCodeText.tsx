import { useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { displayedLibraryCode } from './libraryCode';

/** The font size that fits text `natural` px wide at `base` into `available` px: never larger than `base`, never below half of it. */
export function fittedFontSize(base: number, natural: number, available: number): number {
  if (natural <= 0 || available <= 0 || natural <= available) return base;
  return Math.max(base / 2, Math.floor((base * available) / natural));
}

/** "#" and the code on one line, shrinking (down to half its size) to fit; read out digit by digit. */
export function LibraryCodeText({ code, baseSize = 56 }: { code: string; baseSize?: number }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const box = useRef<HTMLDivElement>(null);
  const text = useRef<HTMLSpanElement>(null);
  const [fontSize, setFontSize] = useState(baseSize);
  useLayoutEffect(() => {
    const container = box.current;
    const line = text.current;
    if (!container || !line) return undefined;
    const measure = () => {
      // The width at the base size: the current width scaled back, since widths grow with the font size.
      const current = parseFloat(getComputedStyle(line).fontSize) || baseSize;
      setFontSize(fittedFontSize(baseSize, (line.scrollWidth * baseSize) / current, container.clientWidth));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(container);
    return () => observer.disconnect();
  }, [code, baseSize]);
  return (
    <div ref={box} style={{ width: '100%', overflow: 'hidden' }}>
      <span
        ref={text}
        role="img"
        data-testid="library-code"
        aria-label={t('onboarding.result.codeAccessibility', { code: code.split('').join(' ') })}
        style={{ display: 'inline-block', whiteSpace: 'nowrap', fontSize, lineHeight: 1.2 }}
      >
        <AppText aria-hidden fontRole="heading" style={{ fontSize: 'inherit', letterSpacing: 2, fontVariantNumeric: 'tabular-nums', color: colors.onSurface }}>
          {displayedLibraryCode(code)}
        </AppText>
      </span>
    </div>
  );
}
