import { useTranslation } from 'react-i18next';
import { useThemeColors } from '@/kit/useThemeColors';

/**
 * The pill that switches between writing and reading a document: two tabs, the chosen one filled. The editor's
 * toolbar makes its tabs 40 px high on wide windows.
 */
export function WritingViewToggle({ preview, onChange, minHeight = 36 }: { preview: boolean; onChange(preview: boolean): void; minHeight?: number }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <div role="tablist" aria-label={t('editor.actions.preview')}
      style={{ display: 'flex', borderRadius: 999, padding: 2, background: colors.surfaceContainerHigh, flexShrink: 0 }}>
      {([false, true] as const).map((mode) => {
        const selected = preview === mode;
        return (
          <button key={String(mode)} type="button" role="tab" aria-selected={selected}
            onClick={() => {
              if (!selected) onChange(mode);
            }}
            style={{
              minWidth: 44, minHeight, padding: '0 14px', borderRadius: 999, border: 'none', cursor: 'pointer', font: 'inherit', fontSize: 14,
              background: selected ? colors.primary : 'transparent', color: selected ? colors.onPrimary : colors.onSurface,
            }}>
            {t(mode ? 'editor.actions.preview' : 'editor.actions.write')}
          </button>
        );
      })}
    </div>
  );
}
