import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** How long the button stays after the last scroll, in ms. */
export const SCROLL_JUMP_HIDE_MS = 1000;

/** Which way the jump button points and whether it shows, from the scroll events of an element. */
export function useScrollJump() {
  const [state, setState] = useState<{ direction: 'up' | 'down'; visible: boolean }>({ direction: 'down', visible: false });
  const last = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const onScroll = useCallback((element: HTMLElement) => {
    const offset = element.scrollTop;
    const moved = offset - last.current;
    if (Math.abs(moved) < 1) return;
    last.current = offset;
    const remaining = element.scrollHeight - element.clientHeight - offset;
    const direction = offset <= 24 ? 'down' : remaining <= 24 || moved < 0 ? 'up' : 'down';
    setState({ direction, visible: element.scrollHeight - element.clientHeight > 24 });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setState((current) => ({ ...current, visible: false })), SCROLL_JUMP_HIDE_MS);
  }, []);
  return { ...state, onScroll };
}

/** A round button 112 px above the bottom that jumps to the top or the bottom, fading in and out. */
export function ScrollJumpButton({ direction, visible, reduceMotion = false, onPress }: { direction: 'up' | 'down'; visible: boolean; reduceMotion?: boolean; onPress(): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <button type="button" aria-label={t(direction === 'up' ? 'reading.scrollToTop' : 'reading.scrollToBottom')} aria-hidden={!visible} tabIndex={visible ? 0 : -1} onClick={onPress}
      style={{ position: 'absolute', bottom: 112, left: '50%', transform: 'translateX(-50%)', width: 56, height: 56, borderRadius: 28, display: 'grid', placeItems: 'center',
        border: `1px solid ${colors.outlineVariant}`, background: `${colors.surface}B3`, cursor: 'pointer', opacity: visible ? 1 : 0,
        pointerEvents: visible ? 'auto' : 'none', transition: `opacity ${reduceMotion ? 0 : 200}ms` }}>
      <Icon name={direction === 'up' ? 'arrow-up' : 'arrow-down'} size={28} color={colors.onSurface} />
    </button>
  );
}
