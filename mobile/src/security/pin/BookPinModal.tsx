import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import { PinDots } from './PinDots';
import { PinKeypad } from './PinKeypad';
import { PinLengthSelector } from './PinLengthSelector';

/** Props of `BookPinModal`. */
export interface BookPinModalProps {
  title: string;
  description?: string;
  value: string;
  error?: string | null;
  busy: boolean;
  onChange: (value: string) => void;
  onClose: () => void;
  onBiometric?: () => void;
  children?: ReactNode;
  dismissible?: boolean;
  pinLength?: 4 | 6;
  onPinLengthChange?: (length: 4 | 6) => void;
  /** Digits and erase are off while the Touch ID key stays usable. */
  entryDisabled?: boolean;
}

/**
 * The dialog of every password and PIN entry: the length selector (when a handler is given), the dots, one
 * status line (the error, or the PIN length), the keypad and the caller's children, at most 320 px wide.
 */
export function BookPinModal({
  title, description, value, error, busy, onChange, onClose, onBiometric, children, dismissible = true, pinLength = 6, onPinLengthChange, entryDisabled,
}: BookPinModalProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <Modal visible title={title} description={description} icon="lock" dismissible={dismissible} onClose={onClose}>
      <div data-testid="pin-modal" style={{ width: '100%', maxWidth: 320, margin: '0 auto', display: 'flex', flexDirection: 'column', gap: 8 }}>
        {onPinLengthChange ? (
          <div style={{ display: 'flex', justifyContent: 'center' }}>
            <PinLengthSelector value={pinLength} onChange={onPinLengthChange} />
          </div>
        ) : null}
        <PinDots value={value} length={pinLength} />
        <AppText as="p" role="status" aria-live="polite" data-testid="pin-status"
          style={{ textAlign: 'center', fontSize: 13, lineHeight: '18px', minHeight: 18, color: error ? colors.error : colors.onSurfaceVariant }}>
          {error || t('security.bookPin.digits', { count: pinLength })}
        </AppText>
        <PinKeypad value={value} onChange={onChange} busy={busy} onBiometric={onBiometric} length={pinLength} entryDisabled={entryDisabled} />
        {children}
      </div>
    </Modal>
  );
}
