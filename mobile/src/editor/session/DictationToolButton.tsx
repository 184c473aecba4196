import { Icon } from '@/kit';
import { useThemeColors } from '@/kit/useThemeColors';

/**
 * Dictation beside the writing tools: a rounded microphone control naming the language it listens in; filled
 * while listening, when a press finishes it.
 */
export function DictationToolButton({ listening, busy, startLabel, finishLabel, onStart, onFinish }: {
  listening: boolean;
  busy: boolean;
  startLabel: string;
  finishLabel: string;
  onStart(): void;
  onFinish(): void;
}) {
  const colors = useThemeColors();
  const label = listening ? finishLabel : startLabel;
  return (
    <button
      type="button"
      data-testid={listening ? 'dictation-finish' : 'dictation-start'}
      disabled={busy}
      onClick={listening ? onFinish : onStart}
      style={{
        minWidth: 44, height: 44, flex: 'none', borderRadius: 22, border: 'none', padding: '0 14px 0 12px', display: 'inline-flex', alignItems: 'center',
        gap: 6, font: 'inherit', fontSize: 13, whiteSpace: 'nowrap',
        cursor: busy ? 'default' : 'pointer', opacity: busy ? 0.4 : 1,
        background: listening ? colors.primary : colors.surfaceContainerHigh, color: listening ? colors.onPrimary : colors.onSurfaceVariant,
      }}
    >
      <Icon name="mic" size={18} />
      <span>{label}</span>
    </button>
  );
}
