import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useThemeColors } from '@/kit/useThemeColors';
import { preferencesStorage } from '@/storage/stores';

/** The preference the Japanese preview direction is stored under. */
export const PREVIEW_DIRECTION_KEY = 'ja-preview-direction';

/** Whether the stored direction is vertical. */
export async function readPreviewDirection(): Promise<boolean> {
  return (await preferencesStorage.get(PREVIEW_DIRECTION_KEY)) === 'vertical';
}

/** Stores the direction. */
export function savePreviewDirection(vertical: boolean): Promise<void> {
  return preferencesStorage.set(PREVIEW_DIRECTION_KEY, vertical ? 'vertical' : 'horizontal');
}

/** "<label> · <direction> ▾", opening a choice of horizontal and vertical that closes once chosen. */
export function PreviewDirectionPicker({ vertical, disabled = false, reading = false, onChange }: {
  vertical: boolean;
  disabled?: boolean;
  reading?: boolean;
  onChange(vertical: boolean): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [open, setOpen] = useState(false);
  const label = t(reading ? 'previewDirection.readingLabel' : 'editor.actions.preview');
  const direction = (value: boolean) => t(value ? 'previewDirection.vertical' : 'previewDirection.horizontal');
  return (
    <div style={{ position: 'relative', display: 'inline-block' }}>
      <button type="button" disabled={disabled} aria-expanded={open} onClick={() => setOpen((value) => !value)}
        style={{ minHeight: 44, border: 'none', background: 'transparent', color: colors.onSurface, cursor: 'pointer', padding: '0 8px' }}>
        {`${label} · ${direction(vertical)} ▾`}
      </button>
      {open ? (
        <div role="radiogroup" aria-label={label} style={{ position: 'absolute', zIndex: 2, display: 'flex', flexDirection: 'column', borderRadius: 12,
          border: `1px solid ${colors.outlineVariant}`, background: colors.surface, padding: 4, minWidth: 160 }}>
          {[false, true].map((value) => (
            <button key={String(value)} type="button" role="radio" aria-checked={value === vertical} onClick={() => {
              setOpen(false);
              onChange(value);
            }} style={{ border: 'none', background: 'transparent', textAlign: 'left', padding: '8px 12px', color: colors.onSurface, cursor: 'pointer' }}>
              {`${value === vertical ? '✓ ' : '\u3000'}${direction(value)}`}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
