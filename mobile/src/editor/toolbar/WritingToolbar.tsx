import { useTranslation } from 'react-i18next';
import { Icon, type IconName } from '@/kit';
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
  const press = (tool: WritingTool, button: HTMLElement) => {
    if (tool === 'image') return onImage();
    if (tool === 'annotation') return onAnnotation();
    if (!ANCHORED.has(tool)) return onFormat(tool);
    const box = button.getBoundingClientRect();
    onFormat(tool, { x: box.left, y: box.top, width: box.width, height: box.height });
  };
  return (
    <div role="toolbar" aria-label={t('editor.toolbar')} style={{ display: 'flex', gap: 4, alignItems: 'center', flexWrap: 'wrap', padding: 8 }}>
      {DESKTOP_TOOLS.map((tool) => {
        const off = disabled || preview;
        const selected = activeMarks.includes(tool);
        return (
          <button
            key={tool}
            type="button"
            title={t(labelKey(tool))}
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
