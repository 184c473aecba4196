import { useEffect, useRef, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** Props of `PinKeypad`. */
export interface PinKeypadProps {
  value: string;
  onChange: (value: string) => void;
  busy: boolean;
  onBiometric?: () => void;
  compact?: boolean;
  length?: number;
  /** Disables the digits and erase while the Touch ID key stays usable (a wait after wrong attempts). */
  entryDisabled?: boolean;
}

const ROWS = [['1', '2', '3'], ['4', '5', '6'], ['7', '8', '9']];

// Keys typed into a text field belong to that field, not to the keypad.
function typedIntoField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

/**
 * Digits 1-9, then the Touch ID key, 0 and erase. A digit appends itself (cut to `length`), erase removes the
 * last character; the keyboard's digits and Backspace do the same. Nothing responds while busy.
 */
export function PinKeypad({ value, onChange, busy, onBiometric, compact = false, length = 6, entryDisabled = false }: PinKeypadProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const press = (key: string) => onChange((value + key).slice(0, length));
  const erase = () => onChange(value.slice(0, -1));

  const entryOff = busy || entryDisabled;
  const latest = useRef({ press, erase, entryOff });
  latest.current = { press, erase, entryOff };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (latest.current.entryOff || event.metaKey || event.ctrlKey || event.altKey || typedIntoField(event.target)) return;
      if (/^[0-9]$/.test(event.key)) latest.current.press(event.key);
      else if (event.key === 'Backspace') latest.current.erase();
      else return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const size = compact ? 52 : 64;
  const key = (label: string, content: ReactNode, onPress: () => void, disabled = entryOff) => (
    <button type="button" aria-label={label} disabled={disabled} onClick={onPress}
      style={{ display: 'inline-flex', alignItems: 'center', justifyContent: 'center',
        width: size, height: size, borderRadius: '50%', justifySelf: 'center', border: 'none', background: colors.surfaceContainerLow,
        cursor: disabled ? 'default' : 'pointer', opacity: disabled ? 0.4 : 1,
      }}>
      {content}
    </button>
  );
  const digit = (d: string) => key(d, <AppText fontRole="heading" style={{ fontSize: compact ? 20 : 24, color: colors.onSurface }}>{d}</AppText>, () => press(d));
  const biometricKey = onBiometric || !compact
    ? key(t('security.biometric.unlock'), <Icon name="fingerprint" size={compact ? 22 : 26} color={colors.onSurface} />,
      () => onBiometric?.(), busy || !onBiometric)
    : <span />;

  return (
    <div data-testid="pin-keypad" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', rowGap: compact ? 8 : 12 }}>
      {ROWS.flat().map((d) => <div key={d} style={{ display: 'grid' }}>{digit(d)}</div>)}
      <div style={{ display: 'grid' }}>{biometricKey}</div>
      <div style={{ display: 'grid' }}>{digit('0')}</div>
      <div style={{ display: 'grid' }}>
        {key(t('security.bookPin.erase'), <AppText aria-hidden style={{ fontSize: compact ? 20 : 24, color: colors.onSurface }}>⌫</AppText>, erase)}
      </div>
    </div>
  );
}
