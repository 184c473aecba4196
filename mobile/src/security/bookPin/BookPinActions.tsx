import { useTranslation } from 'react-i18next';
import { Button } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import type { BookPinState } from './useBookPin';

/** The actions below the book PIN keypad: text-password entry while a PIN is asked for, change and disable once verified. */
export function BookPinActions({ pin }: { pin: BookPinState }) {
  const { t } = useTranslation();
  if (pin.actionMode === 'credentials') {
    return (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, marginTop: 8 }}>
        <Button label={t('security.bookPin.legacy')} variant="ghost" size="sm" onPress={pin.toggleTextEntry} />
        {pin.textEntry ? (
          <form
            style={{ display: 'flex', flexDirection: 'column', gap: 8 }}
            onSubmit={(event) => {
              event.preventDefault();
              if (!pin.busy) pin.submitValue();
            }}
          >
            <TextField
              label={t('security.appPassword.password')}
              type="password"
              autoComplete="current-password"
              autoFocus
              value={pin.value}
              editable={!pin.busy}
              onChangeText={pin.change}
            />
            <Button label={t('security.bookPin.unlockAction')} disabled={pin.busy || pin.entryDisabled} onPress={pin.submitValue} />
          </form>
        ) : null}
      </div>
    );
  }
  if (pin.actionMode === 'manage') {
    return (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, marginTop: 8 }}>
        <Button label={t('security.bookPin.change')} prefixIcon="lock" onPress={pin.startChange} />
        <Button label={t('security.bookPin.disable')} variant="ghost" destructive onPress={pin.disable} />
      </div>
    );
  }
  return null;
}
