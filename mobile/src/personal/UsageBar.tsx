import { useEffect, useState } from 'react';
import { useThemeColors } from '@/kit/useThemeColors';

/** The filled share of a bar: value over limit, kept within 0 and 1 (0 without a positive limit). */
export function usageFraction(value: number, limit: number): number {
  if (!(limit > 0)) return 0;
  return Math.min(1, Math.max(0, value / limit));
}

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

/** A usage bar that reports itself as a progress bar; the fill moves in 700 ms unless motion is reduced. */
export function UsageBar({ label, value, limit, format }: { label: string; value: number; limit: number; format: (value: number) => string }) {
  const colors = useThemeColors();
  const fraction = usageFraction(value, limit);
  const [reduced, setReduced] = useState(prefersReducedMotion);
  useEffect(() => setReduced(prefersReducedMotion()), []);
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={limit}
      aria-valuenow={Math.min(value, limit)}
      aria-valuetext={`${format(value)} / ${format(limit)}`}
      data-fraction={fraction}
      style={{ height: 8, borderRadius: 4, background: colors.outlineVariant, overflow: 'hidden' }}
    >
      <div style={{
        height: '100%', width: `${fraction * 100}%`, background: colors.primary, borderRadius: 4,
        transition: reduced ? 'none' : 'width 700ms ease',
      }} />
    </div>
  );
}
