import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** Whether a key press asks for find: F with Command or Control. */
export function isFindShortcut(event: KeyboardEvent): boolean {
  return (event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'f';
}

/** Opens find on Command/Control+F (instead of the browser's) and closes it on Escape. */
export function useFindShortcut(open: () => void, close: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isFindShortcut(event)) {
        event.preventDefault();
        open();
      } else if (event.key === 'Escape') {
        close();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, close]);
}

/** The find bar: field, counter, previous and next, the case toggle and close. */
export function FindBar({ value, onChange, count, index, onNavigate, caseSensitive, onCaseSensitiveChange, onClose }: {
  value: string;
  onChange(value: string): void;
  count: number;
  index: number;
  onNavigate(step: number): void;
  caseSensitive: boolean;
  onCaseSensitiveChange(value: boolean): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const counter = value.trim() === '' ? '0/0' : count === 0 ? `0/${count}` : `${index + 1}/${count}`;
  return (
    <div role="search" style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '6px 12px', borderBottom: `1px solid ${colors.outlineVariant}`, background: colors.surface }}>
      <Icon name="search" size={18} color={colors.onSurfaceVariant} />
      <input ref={field} value={value} aria-label={t('reading.find')} placeholder={t('reading.find')} autoCapitalize="off" autoCorrect="off" spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onNavigate(event.shiftKey ? -1 : 1);
        }}
        style={{ flex: 1, minWidth: 0, border: 'none', outline: 'none', background: 'transparent', color: colors.onSurface, fontSize: 15 }} />
      <span aria-live="polite" data-testid="find-counter" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{counter}</span>
      <IconButton icon="return" iconSize={18} accessibilityLabel={t('editor.actions.previousMatch')} disabled={count === 0} onPress={() => onNavigate(-1)} />
      <IconButton icon="arrow-right" iconSize={18} accessibilityLabel={t('editor.actions.nextMatch')} disabled={count === 0} onPress={() => onNavigate(1)} />
      <button type="button" aria-pressed={caseSensitive} aria-label={t('editor.actions.matchCase')} onClick={() => onCaseSensitiveChange(!caseSensitive)}
        style={{ border: 'none', borderRadius: 8, padding: '4px 8px', cursor: 'pointer', color: colors.onSurface, background: caseSensitive ? colors.surfaceContainerHigh : 'transparent' }}>Aa</button>
      <IconButton icon="close" iconSize={18} accessibilityLabel={t('common.actions.close')} onPress={onClose} />
    </div>
  );
}
