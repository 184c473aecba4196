import { type ReactNode, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { Icon, type IconName } from '@/kit';
import { useThemeColors } from '@/kit/useThemeColors';
import { useViewportSpacing, useWindowWidth } from '@/kit/viewportSpacing';
import { estimatedButtonCenter, tooltipPlacement, useActionTooltip } from './actionTooltip';
import { DESKTOP_TOOLS, MOBILE_TOOL_ROWS, type WritingTool, mobileToolWidth } from './toolbarLayout';
import type { ToolRect } from './toolPopoverPlacement';
import { WritingViewToggle } from './WritingViewToggle';

/** Tools that open a picker or dialog at their button. */
const ANCHORED = new Set<WritingTool>(['highlight', 'list', 'link', 'align', 'characters']);
/** Tools whose press keeps the editor's focus. */
const KEEP_FOCUS = new Set<WritingTool>(['bold', 'italic', 'strike']);
/** Tools that are coach-mark steps of the editor's tour. */
const COACHMARKS: Partial<Record<WritingTool, string>> = { characters: 'editor.characters', annotation: 'editor.annotation' };

const ICONS: Partial<Record<WritingTool, IconName>> = { image: 'gallery-add', annotation: 'footnote', highlight: 'highlight-filled' };
const ICON_SIZES: Partial<Record<WritingTool, number>> = { link: 14, highlight: 16 };

const labelKey = (tool: WritingTool) => (tool === 'image' ? 'editor.actions.attachImage' : `editor.actions.${tool}`);

/** Where the pointed-at button is: its index and row, and its measured centre once known. */
interface Pointed {
  index: number;
  row: number;
  x?: number;
  top?: number;
}

/**
 * The toolbar above the editor: round tool buttons (one row on desktop, two on a narrow window), the given
 * actions and the Write/Preview toggle. A tool that opens a picker hands its button's rectangle to `onFormat`.
 */
export function WritingToolbar({
  preview, onPreview, onFormat, onImage, onAnnotation, disabled, textDisabled = false, activeMarks = [], splitView = false,
  showViewToggle = true, actions, mobile = false,
}: {
  preview: boolean;
  onPreview(mode: boolean): void;
  onFormat(tool: WritingTool, anchor?: ToolRect): void;
  onImage(): void;
  onAnnotation(): void;
  disabled: boolean;
  textDisabled?: boolean;
  activeMarks?: readonly string[];
  splitView?: boolean;
  showViewToggle?: boolean;
  actions?: ReactNode;
  mobile?: boolean;
}) {
  const { t } = useTranslation();
  const bar = useRef<HTMLDivElement>(null);
  const firstRow = useRef<HTMLDivElement>(null);
  const tooltip = useActionTooltip();
  const colors = useThemeColors();
  const spacing = useViewportSpacing();
  const windowWidth = useWindowWidth();
  const [rowWidth, setRowWidth] = useState<number | null>(null);
  const [pointed, setPointed] = useState<Pointed | null>(null);
  const padding = mobile ? 4 : 8 * spacing.scale;
  const buttonWidth = mobile ? mobileToolWidth(rowWidth, windowWidth) : 44;

  useEffect(() => {
    const row = firstRow.current;
    if (!mobile || row === null) return undefined;
    const measure = () => setRowWidth(row.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(row);
    return () => observer.disconnect();
  }, [mobile]);

  const showTooltip = (tool: WritingTool, row: number, index: number, button: HTMLElement | null, autoHide = false) => {
    setPointed(button ? { index, row, x: button.offsetLeft + button.offsetWidth / 2, top: button.offsetTop } : { index, row });
    tooltip.show(t(labelKey(tool)), autoHide);
  };
  const hideTooltip = () => {
    tooltip.hide();
    setPointed(null);
  };
  const press = (tool: WritingTool, button: HTMLElement, row: number, index: number) => {
    if (mobile) showTooltip(tool, row, index, button, true);
    if (ANCHORED.has(tool)) hideTooltip();
    if (tool === 'image') return onImage();
    if (tool === 'annotation') return onAnnotation();
    if (!ANCHORED.has(tool)) return onFormat(tool);
    const box = button.getBoundingClientRect();
    onFormat(tool, { x: box.left, y: box.top, width: box.width, height: box.height });
  };

  const toolButton = (tool: WritingTool, row: number, index: number) => {
    const off = disabled || preview || (textDisabled && tool !== 'image');
    const selected = activeMarks.includes(tool);
    const button = (
      <button
        key={tool}
        type="button"
        data-tool={tool}
        aria-label={t(labelKey(tool))}
        aria-pressed={selected}
        disabled={off}
        style={{
          width: buttonWidth, height: 44, flex: 'none', borderRadius: 22, display: 'grid', placeItems: 'center', opacity: off ? 0.4 : 1, padding: 0,
          background: selected ? colors.secondaryContainer : 'transparent', border: 'none', cursor: off ? 'default' : 'pointer',
          color: colors.onSurfaceVariant,
        }}
        onPointerDown={(event) => {
          if (KEEP_FOCUS.has(tool)) event.preventDefault();
        }}
        onClick={(event) => press(tool, event.currentTarget, row, index)}
        onPointerEnter={(event) => showTooltip(tool, row, index, event.currentTarget)}
        onPointerLeave={hideTooltip}
        onFocus={(event) => showTooltip(tool, row, index, event.currentTarget)}
        onBlur={hideTooltip}
      >
        <span style={{ width: 18, height: 18, display: 'grid', placeItems: 'center' }}>
          <Icon name={ICONS[tool] ?? tool} size={ICON_SIZES[tool] ?? 18} />
        </span>
      </button>
    );
    const coachmark = COACHMARKS[tool];
    return coachmark ? <CoachmarkTarget key={tool} id={coachmark} borderRadius={22}>{button}</CoachmarkTarget> : button;
  };

  const toggle = !splitView && showViewToggle ? (
    <CoachmarkTarget id="editor.preview" borderRadius={999} style={{ marginInlineStart: 'auto' }}>
      <div style={{ marginInlineStart: 'auto' }}>
        <WritingViewToggle preview={preview} onChange={onPreview} minHeight={mobile ? 36 : 40} />
      </div>
    </CoachmarkTarget>
  ) : null;
  const rowStyle = { display: 'flex', gap: mobile ? 0 : 4, alignItems: 'center' } as const;
  return (
    <CoachmarkTarget id="editor.tools">
      <div ref={bar} role="toolbar" aria-label={t('editor.toolbar')} data-layout={mobile ? 'mobile' : 'desktop'}
        style={{
          position: 'relative', display: 'flex', flexDirection: mobile ? 'column' : 'row', gap: 4, alignItems: mobile ? 'stretch' : 'center',
          // Rows stacked in a column never wrap: a wrapping column sizes its rows by their content, past the window's edge.
          flexWrap: mobile ? 'nowrap' : 'wrap', padding,
        }}>
        {tooltip.label !== null && pointed !== null && (
          <ToolTooltip label={tooltip.label} pointed={pointed} buttonWidth={buttonWidth} padding={padding} toolbarWidth={bar.current?.clientWidth ?? 0}
            background={colors.inverseSurface} color={colors.inverseOnSurface} />
        )}
        {mobile ? (
          <>
            <div ref={firstRow} data-row="1" style={rowStyle}>{MOBILE_TOOL_ROWS[0].map((tool, index) => toolButton(tool, 0, index))}</div>
            <div data-row="2" style={{ ...rowStyle, flexWrap: 'wrap' }}>
              {MOBILE_TOOL_ROWS[1].map((tool, index) => toolButton(tool, 1, index))}
              {actions}
              {toggle}
            </div>
          </>
        ) : (
          <>
            {DESKTOP_TOOLS.map((tool, index) => toolButton(tool, 0, index))}
            {actions}
            {toggle}
          </>
        )}
      </div>
    </CoachmarkTarget>
  );
}

/** The label over the tool the writer points at or has focused. */
function ToolTooltip({ label, pointed, buttonWidth, padding, toolbarWidth, background, color }: {
  label: string; pointed: Pointed; buttonWidth: number; padding: number; toolbarWidth: number; background: string; color: string;
}) {
  const estimate = estimatedButtonCenter(pointed.index, pointed.row, buttonWidth, padding);
  const place = tooltipPlacement(pointed.x ?? estimate.x, pointed.top ?? estimate.y, label, toolbarWidth);
  return (
    <div role="tooltip" style={{
      position: 'absolute', left: place.left, top: place.top, width: place.width, height: place.height, zIndex: 5, boxSizing: 'border-box',
      display: 'grid', placeItems: 'center', borderRadius: 6, padding: '0 8px', fontSize: 12, whiteSpace: 'nowrap', overflow: 'hidden',
      textOverflow: 'ellipsis', background, color, pointerEvents: 'none',
    }}>
      {label}
      <span aria-hidden style={{
        position: 'absolute', top: place.height, left: place.arrowLeft, width: 0, height: 0,
        borderLeft: '4px solid transparent', borderRight: '4px solid transparent', borderTop: `8px solid ${background}`,
      }} />
    </div>
  );
}
