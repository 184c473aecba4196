import { useTranslation } from 'react-i18next';
import { Icon } from '@/kit';
import { EditorToolPopover } from './EditorToolPopover';
import type { ToolRect } from './toolPopoverPlacement';

/** The four alignments, in the picker's order. */
export const ALIGNMENTS = ['left', 'center', 'right', 'justify'] as const;

const SQUARE = { width: 44, height: 44, display: 'grid', placeItems: 'center' } as const;

/** Picks the alignment of the selected paragraphs. */
export function AlignmentPicker({ anchor, onClose, onSelect }: {
  anchor: ToolRect;
  onClose(): void;
  onSelect(alignment: (typeof ALIGNMENTS)[number]): void;
}) {
  const { t } = useTranslation();
  return (
    <EditorToolPopover anchor={anchor} onClose={onClose} label={t('editor.actions.align')} width={4 * 44 + 3 * 4 + 16}>
      {ALIGNMENTS.map((name) => (
        <button key={name} type="button" aria-label={t(`editor.table.align.${name}`)} style={SQUARE} onClick={() => onSelect(name)}>
          <Icon name={`align-${name}`} size={20} />
        </button>
      ))}
    </EditorToolPopover>
  );
}

/** Picks a numbered or a bullet list. */
export function ListPicker({ anchor, onClose, onSelect }: {
  anchor: ToolRect;
  onClose(): void;
  onSelect(kind: 'ordered' | 'bullet'): void;
}) {
  const { t } = useTranslation();
  const kinds = [['ordered', 'number-list', 'editor.rich.orderedList'], ['bullet', 'unorder-list', 'editor.rich.bulletList']] as const;
  return (
    <EditorToolPopover anchor={anchor} onClose={onClose} label={t('editor.rich.listType')} width={112}>
      {kinds.map(([kind, icon, label]) => (
        <button key={kind} type="button" aria-label={t(label)} style={SQUARE} onClick={() => onSelect(kind)}>
          <Icon name={icon} size={24} />
        </button>
      ))}
    </EditorToolPopover>
  );
}
