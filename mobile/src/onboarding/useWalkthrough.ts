import { useCallback, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { preferencesStorage, type StringStore } from '@/storage';
import { WALKTHROUGH_SEEN_KEY } from './onboardingStorageKeys';
import { isSlideDrag, slideAfterDrag } from './walkthroughGesture';

/** The introduction's slides, in order; each takes its texts from "onboarding.walkthrough.slides.<slide>.". */
export const WALKTHROUGH_SLIDES = ['writing', 'revisions', 'ai', 'cloud'] as const;

/** One slide of the introduction. */
export type WalkthroughSlide = (typeof WALKTHROUGH_SLIDES)[number];

interface DragStart {
  pointerId: number;
  x: number;
  y: number;
  sliding: boolean;
}

/**
 * The introduction's model: the current slide, next, skip, horizontal drags, and the finish that
 * remembers the introduction was seen (a failed write keeps the walkthrough with a message).
 */
export function useWalkthrough(onFinished: () => void, preferences: StringStore = preferencesStorage) {
  const { t } = useTranslation();
  const total = WALKTHROUGH_SLIDES.length;
  const [index, setIndex] = useState(0);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const drag = useRef<DragStart | null>(null);
  const isLast = index === total - 1;

  const next = useCallback(() => setIndex((current) => Math.min(total - 1, current + 1)), [total]);
  const skip = useCallback(() => setIndex(total - 1), [total]);

  const finish = useCallback(async () => {
    if (saving) return;
    setSaving(true);
    setError(null);
    try {
      await preferences.set(WALKTHROUGH_SEEN_KEY, 'true');
    } catch {
      setError(t('onboarding.walkthrough.saveError'));
      setSaving(false);
      return;
    }
    onFinished();
  }, [saving, preferences, onFinished, t]);

  const dragHandlers = {
    onPointerDown(event: PointerEvent<HTMLElement>) {
      if (saving || !event.isPrimary) return;
      drag.current = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, sliding: false };
    },
    onPointerMove(event: PointerEvent<HTMLElement>) {
      const start = drag.current;
      if (start === null || start.pointerId !== event.pointerId || start.sliding) return;
      if (isSlideDrag(event.clientX - start.x, event.clientY - start.y)) start.sliding = true;
    },
    onPointerUp(event: PointerEvent<HTMLElement>) {
      const start = drag.current;
      drag.current = null;
      if (start === null || start.pointerId !== event.pointerId || !start.sliding || saving) return;
      setIndex((current) => slideAfterDrag(current, total, event.clientX - start.x));
    },
    onPointerCancel() {
      drag.current = null;
    },
  };

  return { slide: WALKTHROUGH_SLIDES[index], index, total, isLast, next, skip, finish, saving, error, dragHandlers };
}
