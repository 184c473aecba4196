import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Icon, type IconName } from '@/kit';
import { estimatedButtonCenter, tooltipPlacement, useActionTooltip } from './actionTooltip';
import type { ToolRect } from './toolPopoverPlacement';

/** The desktop row of writing tools, in order. */
export const DESKTOP_TOOLS = [
  'bold', 'italic', 'strike', 'heading', 'list', 'align', 'code', 'link', 'image', 'annotation', 'highlight', 'table', 'characters',
] as const;

/** One tool of the writing toolbar. */
export type WritingTool = (typeof DESKTOP_TOOLS)[number];

/** Tools that open a picker or dialog at their button. */
const ANCHORED = new Set<WritingTool>(['highlight', 'list', 'link', 'align', 'characters']);
/** Tools whose press keeps the editor's focus. */
const KEEP_FOCUS = new Set<WritingTool>(['bold', 'italic', 'strike']);

const ICONS: Partial<Record<WritingTool, IconName>> = { image: 'gallery-add', annotation: 'footnote', highlight: 'highlight-filled' };
const ICON_SIZES: Partial<Record<WritingTool, number>> = { link: 14, highlight: 16 };

const labelKey = (tool: WritingTool) => (tool === 'image' ? 'editor.actions.attachImage' : `editor.actions.${tool}`);

/**
 * The toolbar above the editor: one round button per tool and the Write/Preview tabs. A tool that opens a
 * picker hands its button's rectangle to `onFormat`.
 */
export function WritingToolbar({ preview, onPreview, onFormat, onImage, onAnnotation, disabled, activeMarks = [] }: {
  preview: boolean;
  onPreview(mode: boolean): void;
  onFormat(tool: WritingTool, anchor?: ToolRect): void;
  onImage(): void;
  onAnnotation(): void;
  disabled: boolean;
  activeMarks?: readonly string[];
}) {
  const { t } = useTranslation();
  const bar = useRef<HTMLDivElement>(null);
  const tooltip = useActionTooltip();
  const [pointed, setPointed] = useState<{ index: number; x?: number; top?: number } | null>(null);
  const showTooltip = (index: number, button: HTMLElement | null) => {
    setPointed(button ? { index, x: button.offsetLeft + button.offsetWidth / 2, top: button.offsetTop } : { index });
    tooltip.show(t(labelKey(DESKTOP_TOOLS[index])));
  };
  const hideTooltip = () => {
    tooltip.hide();
    setPointed(null);
  };
  const press = (tool: WritingTool, button: HTMLElement) => {
    if (ANCHORED.has(tool)) hideTooltip();
    if (tool === 'image') return onImage();
    if (tool === 'annotation') return onAnnotation();
    if (!ANCHORED.has(tool)) return onFormat(tool);
    const box = button.getBoundingClientRect();
    onFormat(tool, { x: box.left, y: box.top, width: box.width, height: box.height });
  };
  return (
    <div ref={bar} role="toolbar" aria-label={t('editor.toolbar')} style={{ position: 'relative', display: 'flex', gap: 4, alignItems: 'center', flexWrap: 'wrap', padding: 8 }}>
      {tooltip.label !== null && pointed !== null && (
        <ToolTooltip label={tooltip.label} pointed={pointed} toolbarWidth={bar.current?.clientWidth ?? 0} />
      )}
      {DESKTOP_TOOLS.map((tool, index) => {
        const off = disabled || preview;
        const selected = activeMarks.includes(tool);
        return (
          <button
            key={tool}
            type="button"
            aria-label={t(labelKey(tool))}
            aria-pressed={selected}
            disabled={off}
            style={{
              width: 44, height: 44, borderRadius: 22, display: 'grid', placeItems: 'center', opacity: off ? 0.4 : 1,
              background: selected ? 'var(--secondary-container, #e3dff5)' : 'transparent', border: 'none',
            }}
            onPointerDown={(event) => {
              if (KEEP_FOCUS.has(tool)) event.preventDefault();
            }}
            onClick={(event) => press(tool, event.currentTarget)}
            onPointerEnter={(event) => showTooltip(index, event.currentTarget)}
            onPointerLeave={hideTooltip}
            onFocus={(event) => showTooltip(index, event.currentTarget)}
            onBlur={hideTooltip}
          >
            <Icon name={ICONS[tool] ?? tool} size={ICON_SIZES[tool] ?? 18} />
          </button>
        );
      })}
      <div role="tablist" aria-label={t('editor.actions.preview')} style={{ display: 'flex', marginInlineStart: 'auto' }}>
        {([false, true] as const).map((mode) => (
          <button
            key={String(mode)}
            type="button"
            role="tab"
            aria-selected={preview === mode}
            style={{ minWidth: 44, minHeight: 40, background: preview === mode ? 'var(--primary, #5b4bc4)' : 'transparent', color: preview === mode ? '#fff' : 'inherit' }}
            onClick={() => onPreview(mode)}
          >
            {t(mode ? 'editor.actions.preview' : 'editor.actions.write')}
          </button>
        ))}
      </div>
    </div>
  );
}

/** The label over the tool the writer points at or has focused. */
function ToolTooltip({ label, pointed, toolbarWidth }: { label: string; pointed: { index: number; x?: number; top?: number }; toolbarWidth: number }) {
  const estimate = estimatedButtonCenter(pointed.index, 0, 48, 8);
  const place = tooltipPlacement(pointed.x ?? estimate.x, pointed.top ?? estimate.y, label, toolbarWidth);
  return (
    <div role="tooltip" style={{
      position: 'absolute', left: place.left, top: place.top, width: place.width, height: place.height, zIndex: 5, boxSizing: 'border-box',
      display: 'grid', placeItems: 'center', borderRadius: 6, padding: '0 8px', fontSize: 12, whiteSpace: 'nowrap', overflow: 'hidden',
      textOverflow: 'ellipsis', background: 'var(--inverse-surface, #313033)', color: 'var(--inverse-on-surface, #f4eff4)', pointerEvents: 'none',
    }}>
      {label}
      <span aria-hidden style={{
        position: 'absolute', top: place.height, left: place.arrowLeft, width: 0, height: 0,
        borderLeft: '4px solid transparent', borderRight: '4px solid transparent', borderTop: '8px solid var(--inverse-surface, #313033)',
      }} />
    </div>
  );
}
