import { useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useExternalAuthentication } from '@/identity/externalAuthentication';
import { withAlpha } from '@/theme/colors';
import { loadLoadingAnimation, whitenAnimation } from './loadingAnimation';
import { FullScreenOverlayContext } from './overlayContexts';
import { useSchemeName, useThemeColors } from './useThemeColors';

/** The looping pen animation, fitted into its box; an empty box holds the place until it loads. */
export function LoadingAnimation({ size }: { size: number }) {
  const box = useRef<HTMLDivElement>(null);
  const dark = useSchemeName() === 'dark';
  useEffect(() => {
    let alive = true;
    let destroy: (() => void) | null = null;
    loadLoadingAnimation().then(({ lottie, data }) => {
      if (!alive || !box.current) return;
      const animation = lottie.loadAnimation({
        container: box.current, renderer: 'svg', loop: true, autoplay: true,
        animationData: dark ? whitenAnimation(data) : data,
        rendererSettings: { preserveAspectRatio: 'xMidYMid meet' },
      });
      destroy = () => animation.destroy();
    }).catch(() => undefined);
    return () => {
      alive = false;
      destroy?.();
    };
  }, [dark]);
  return <div ref={box} data-testid="loading-animation" style={{ width: size, height: size }} />;
}

/** Props of `TavrinLoading`. */
export interface TavrinLoadingProps {
  label?: string;
  presentation?: 'overlay' | 'screen' | 'inline';
  children?: ReactNode;
  /** Wait before the overlay shows (screen and inline show at once unless one is given). */
  delayMs?: number;
  transparentBackground?: boolean;
}

/**
 * The loading indicator: a busy progress region with the animation. The overlay form never shows while a
 * browser sign-in waits, so it cannot cover that sign-in's own notice and its cancel button.
 */
export function TavrinLoading({ label, presentation = 'overlay', children, delayMs, transparentBackground = false }: TavrinLoadingProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const wait = delayMs ?? (presentation === 'overlay' ? 200 : 0);
  const [shown, setShown] = useState(wait === 0);
  useEffect(() => {
    if (wait === 0) return setShown(true);
    const timer = setTimeout(() => setShown(true), wait);
    return () => clearTimeout(timer);
  }, [wait]);
  const signingIn = useExternalAuthentication() !== null;
  const FullScreenOverlay = useContext(FullScreenOverlayContext);
  const name = label ?? t('common.processing');
  if (presentation === 'inline') {
    return <div role="progressbar" aria-busy="true" aria-label={name} style={{ width: 24, height: 24 }}>{shown ? <LoadingAnimation size={24} /> : null}{children}</div>;
  }
  if (!shown) return null;
  const region = (
    <div
      role="progressbar"
      aria-busy="true"
      aria-label={name}
      aria-modal="true"
      className="kit-loading"
      style={{ background: presentation === 'overlay' ? withAlpha(colors.background, 0xe6) : transparentBackground ? 'transparent' : colors.background }}
    >
      <LoadingAnimation size={120} />
      {children}
    </div>
  );
  if (presentation !== 'overlay') return region;
  if (signingIn) return null;
  // Without an overlay provider there is no queue to join: the region covers the window by itself.
  return FullScreenOverlay ? <FullScreenOverlay>{region}</FullScreenOverlay> : <div style={{ position: 'fixed', inset: 0, zIndex: 1000 }}>{region}</div>;
}
