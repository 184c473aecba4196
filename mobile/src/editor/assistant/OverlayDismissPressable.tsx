import { type CSSProperties, type ReactNode, useContext } from 'react';
import { OverlayDraftContext } from '@/kit/overlayContexts';

/**
 * A pressable area that dismisses: inside an overlay with an unsaved-input guard it asks the guard
 * first (which may ask the writer) and closes when the guard lets it; elsewhere it closes at once.
 */
export function OverlayDismissPressable({ onDismiss, label, style, children, testId }: {
  onDismiss: () => void; label: string; style?: CSSProperties; children?: ReactNode; testId?: string;
}) {
  const draft = useContext(OverlayDraftContext);
  return (
    <div
      role="button"
      tabIndex={-1}
      aria-label={label}
      data-testid={testId}
      style={style}
      onClick={() => (draft ? draft.requestClose(onDismiss) : onDismiss())}
    >
      {children}
    </div>
  );
}
