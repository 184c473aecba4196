import { useId } from 'react';
import { useBookCover } from './useBookCover';

/** The cover placeholder: a grey gradient from top left towards the lower right in a 160 x 220 frame. */
export function CoverPlaceholder({ bound = true }: { bound?: boolean }) {
  const id = useId().replace(/:/g, '');
  return (
    <svg viewBox="0 0 160 220" preserveAspectRatio="none" width="100%" height="100%" aria-hidden style={{ position: 'absolute', inset: 0 }}>
      <defs>
        <linearGradient id={`${id}-face`} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#484844" />
          <stop offset="0.28" stopColor="#70706b" />
          <stop offset="0.48" stopColor="#b7b7b0" />
          <stop offset="0.64" stopColor="#73736d" />
          <stop offset="0.84" stopColor="#242422" />
          <stop offset="1" stopColor="#10100f" />
        </linearGradient>
        <linearGradient id={`${id}-spine`} x1="0" y1="0" x2="1" y2="0">
          <stop offset="0" stopColor="#21170e" stopOpacity="0.3" />
          <stop offset="0.18" stopColor="#ffffff" stopOpacity="0.55" />
          <stop offset="0.42" stopColor="#ffffff" stopOpacity="0.12" />
          <stop offset="0.65" stopColor="#21170e" stopOpacity="0.26" />
          <stop offset="0.82" stopColor="#ffffff" stopOpacity="0.2" />
          <stop offset="1" stopColor="#ffffff" stopOpacity="0" />
        </linearGradient>
      </defs>
      <rect width="160" height="220" fill={`url(#${id}-face)`} />
      {bound ? <rect width="15" height="220" fill={`url(#${id}-spine)`} /> : null}
      {bound ? <rect x="0.5" y="0.5" width="159" height="219" rx="5" fill="none" stroke="#ffffff" strokeOpacity="0.22" /> : null}
    </svg>
  );
}

/** Props of `BookCover`. */
export interface BookCoverProps {
  readonly coverAttachmentId?: string;
  readonly coverUri?: string;
  /** Draw the picture (false gives a plain surface, as on an inactive home). */
  readonly active?: boolean;
  readonly bound?: boolean;
  readonly blurred?: boolean;
}

/** A book's cover filling its shape: the stored picture, or the placeholder while there is none. */
export function BookCover({ coverAttachmentId, coverUri, active = true, bound = true, blurred = false }: BookCoverProps) {
  const uri = useBookCover(coverAttachmentId, { active, coverUri });
  if (!active) return <div aria-hidden style={{ position: 'absolute', inset: 0, background: 'var(--color-surface-container-high, #e9e9e9)' }} />;
  return (
    <>
      <CoverPlaceholder bound={bound} />
      {uri ? (
        <img src={uri} alt="" data-testid="book-cover-image" draggable={false}
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', filter: blurred ? 'blur(40px)' : undefined }} />
      ) : null}
    </>
  );
}
