import { useTranslation } from 'react-i18next';
import { SegmentedControl } from '@/kit/SegmentedControl';

/** Props of `PinLengthSelector`. */
export interface PinLengthSelectorProps {
  value: 4 | 6;
  onChange: (length: 4 | 6) => void;
}

/** Chooses between a 4-digit and a 6-digit PIN. */
export function PinLengthSelector({ value, onChange }: PinLengthSelectorProps) {
  const { t } = useTranslation();
  return (
    <SegmentedControl
      label={t('security.bookPin.length')}
      value={String(value) as '4' | '6'}
      equalWidth
      options={[
        { value: '4', label: t('security.bookPin.digits', { count: 4 }) },
        { value: '6', label: t('security.bookPin.digits', { count: 6 }) },
      ]}
      onChange={(length) => onChange(length === '4' ? 4 : 6)}
    />
  );
}
