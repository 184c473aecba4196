import { useParams } from 'react-router';
import { BookPinModal } from '../pin/BookPinModal';
import { SecurityScreen } from '../screens/SecurityScreen';
import { BookPinActions } from './BookPinActions';
import { useBookPin } from './useBookPin';

/** The book PIN screen: unlocks a protected book, or (in setup mode) sets, changes and removes its PIN. */
export function BookPinScreen({ bookId, setup }: { bookId: string; setup: boolean }) {
  const pin = useBookPin(bookId, setup);
  return (
    <SecurityScreen testId={setup ? 'book-privacy' : 'book-unlock'}>
      <BookPinModal
        title={pin.title}
        description={pin.description}
        pinLength={pin.pinLength}
        onPinLengthChange={pin.onPinLengthChange && !pin.busy ? pin.onPinLengthChange : undefined}
        value={pin.textEntry ? '' : pin.value}
        error={pin.error}
        busy={pin.busy}
        entryDisabled={pin.entryDisabled || pin.textEntry}
        onClose={pin.close}
        onChange={pin.change}
        onBiometric={pin.biometric}
      >
        <BookPinActions pin={pin} />
      </BookPinModal>
    </SecurityScreen>
  );
}

/** "/book/<id>/unlock": the book PIN screen for unlocking, then on to the safe `returnTo` or the book. */
export function BookUnlockScreen() {
  const { bookId = '' } = useParams();
  return <BookPinScreen bookId={bookId} setup={false} />;
}

/** "/book/<id>/settings/privacy": the book PIN screen in setup mode. */
export function BookPrivacyScreen() {
  const { bookId = '' } = useParams();
  return <BookPinScreen bookId={bookId} setup />;
}
