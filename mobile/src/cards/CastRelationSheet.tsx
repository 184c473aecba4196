import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CAST_COLORS, type CastEdge, type CastStyle, castPreset } from '@/formats';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay';
import { castColor } from './castColors';

/** The relation being edited: its two cards and the edge drawn between them, if any. */
export interface CastRelationDraft {
  readonly from: string;
  readonly to: string;
  readonly fromName: string;
  readonly toName: string;
  readonly edge?: CastEdge;
}

const SHAPES = ['solid', 'dashed', 'dotted'] as const;
const ARROWS = ['none', 'single', 'double'] as const;
const PRESETS = 7;

/**
 * Edits the relation from one card to another: its label (presets set the label) and, once chosen by
 * hand, its own line style. An uncustomised relation saves no style and draws with its label's preset.
 */
export function CastRelationSheet({ draft, onClose, onSave, onRemove }: {
  draft: CastRelationDraft;
  onClose(): void;
  onSave(label: string, style?: CastStyle): void;
  onRemove(): void;
}) {
  const { t } = useTranslation();
  const colours = useThemeColors();
  const initialLabel = draft.edge?.label ?? '';
  const initialStyle = draft.edge?.style ?? castPreset(initialLabel);
  const [label, setLabel] = useState(initialLabel);
  const [custom, setCustom] = useState(draft.edge?.custom ?? false);
  const [style, setStyle] = useState<CastStyle>(initialStyle);
  const shown = custom ? style : castPreset(label);
  const changed = label !== initialLabel || JSON.stringify(shown) !== JSON.stringify(initialStyle) || custom !== (draft.edge?.custom ?? false);
  const choose = (change: Partial<CastStyle>) => {
    setStyle({ ...shown, ...change });
    setCustom(true);
  };
  const dash = shown.shape === 'dashed' ? '7 5' : shown.shape === 'dotted' ? '1 5' : undefined;
  const stroke = castColor(shown.color, colours);

  return (
    <Modal visible title={t('cast.connect')} onClose={onClose} hasUnsavedChanges={changed}>
      <div className="cards-sheet">
        <p className="cards-sheet-names">{`${draft.fromName} → ${draft.toName}`}</p>
        <label className="cards-field">
          <span className="cards-field-label">{t('cast.relation')}</span>
          <input value={label} onChange={(event) => setLabel(event.target.value)} />
        </label>
        <div className="cards-chips" role="group" aria-label={t('cast.relation')}>
          {Array.from({ length: PRESETS }, (_, index) => (
            <button key={index} type="button" className="cards-chip" onClick={() => {
              setLabel(t(`cast.preset${index}`));
              setCustom(false);
            }}>{t(`cast.preset${index}`)}</button>
          ))}
        </div>
        <svg className="cards-sheet-preview" width="220" height="36" viewBox="0 0 220 36" aria-hidden="true">
          <line x1="20" y1="18" x2="200" y2="18" stroke={stroke} strokeWidth="2.5" strokeDasharray={dash} strokeLinecap="round" />
          {shown.arrow !== 'none' && <polyline points="188,12 200,18 188,24" fill="none" stroke={stroke} strokeWidth="2.5" />}
          {shown.arrow === 'double' && <polyline points="32,12 20,18 32,24" fill="none" stroke={stroke} strokeWidth="2.5" />}
        </svg>
        <div className="cards-chips" role="group" aria-label={t('cast.color')}>
          {CAST_COLORS.map((color) => (
            <button key={color} type="button" className="cards-swatch" aria-label={t(`cast.${color}`)} aria-pressed={shown.color === color}
              style={{ background: castColor(color, colours) }} onClick={() => choose({ color })} />
          ))}
        </div>
        <div className="cards-chips" role="group" aria-label={t('cast.line')}>
          {SHAPES.map((shape) => (
            <button key={shape} type="button" className="cards-chip" aria-pressed={shown.shape === shape} onClick={() => choose({ shape })}>{t(`cast.${shape}`)}</button>
          ))}
        </div>
        <div className="cards-chips" role="group" aria-label={t('cast.arrow')}>
          {ARROWS.map((arrow) => (
            <button key={arrow} type="button" className="cards-chip" aria-pressed={shown.arrow === arrow} onClick={() => choose({ arrow })}>{t(`cast.${arrow}`)}</button>
          ))}
        </div>
        <div className="cards-sheet-actions">
          {draft.edge && <button type="button" className="cards-chip" onClick={onRemove}>{t('cast.disconnect')}</button>}
          <button type="button" className="cards-primary" onClick={() => onSave(label, custom ? style : undefined)}>{t('cast.save')}</button>
        </div>
      </div>
    </Modal>
  );
}
