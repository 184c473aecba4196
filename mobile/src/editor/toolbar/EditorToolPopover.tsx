import { type ReactNode, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { type ToolRect, toolPopoverPlacement } from './toolPopoverPlacement';

/** Height assumed for a panel before it was measured. */
const UNMEASURED_HEIGHT = 64;

/**
 * A small panel of tools over the whole window, placed by its anchor: a press outside it or Escape closes it.
 */
export function EditorToolPopover({ anchor, onClose, label, children, width = 248, direction = 'row' }: {
  anchor: ToolRect;
  onClose(): void;
  label: string;
  children: ReactNode;
  width?: number;
  direction?: 'row' | 'column';
}) {
  const { t } = useTranslation();
  const panel = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(UNMEASURED_HEIGHT);
  const frame = { left: 0, top: 0, width: window.innerWidth, height: window.visualViewport?.height ?? window.innerHeight };
  const placed = toolPopoverPlacement(anchor, frame, width, height);
  useLayoutEffect(() => {
    const measured = panel.current?.offsetHeight;
    if (measured && measured !== height) setHeight(measured);
  }, [height]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    panel.current?.querySelector<HTMLElement>('button')?.focus();
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  return (
    <div style={{ position: 'fixed', inset: 0, zIndex: 50 }}>
      <button type="button" aria-label={t('common.actions.close')} onClick={onClose}
        style={{ position: 'absolute', inset: 0, background: 'transparent', border: 'none' }} />
      <div ref={panel} role="dialog" aria-label={label} style={{
        position: 'absolute', left: placed.left, top: placed.top, maxHeight: placed.maxHeight, overflow: 'auto',
        display: 'flex', flexDirection: direction, gap: 4, padding: 8, borderRadius: 10, boxSizing: 'border-box',
        background: 'var(--surface-container-high, #f3f1f6)', border: '1px solid var(--outline-variant, #c9c5d0)',
        boxShadow: '0 4px 16px rgba(0,0,0,0.18)',
      }}>
        {children}
      </div>
    </div>
  );
}
