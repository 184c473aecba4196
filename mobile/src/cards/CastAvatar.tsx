import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { type Card, cardPhoto } from '@/formats';
import { Icon } from '@/kit/Icon';

function initials(name: string): string {
  const trimmed = name.trim();
  return trimmed === '' ? '?' : [...trimmed].slice(0, 2).join('');
}

/**
 * A card's picture: the photo, or the first two characters of the name; with `onPick` and no photo, a
 * camera that picks one. In reading a photo opens full size.
 */
export function CastAvatar({ card, size = 40, onPick, busy = false }: { card: Card; size?: number; onPick?: () => void; busy?: boolean }) {
  const { t } = useTranslation();
  const [preview, setPreview] = useState(false);
  const photo = cardPhoto(card);
  const style = { width: size, height: size, fontSize: size * 0.38 };
  if (photo) {
    return (
      <>
        <button type="button" className="cards-avatar" style={style} aria-label={card.name || t('cast.untitled')}
          onClick={() => (onPick ? onPick() : setPreview(true))} disabled={busy}>
          <img src={photo} alt="" />
        </button>
        {preview && (
          <button type="button" className="cards-photo-preview" aria-label={t('cast.close')} onClick={() => setPreview(false)}>
            <img src={photo} alt={card.name} />
          </button>
        )}
      </>
    );
  }
  return onPick ? (
    <button type="button" className="cards-avatar" style={style} aria-label={t('cast.photo')} onClick={onPick} disabled={busy}>
      <Icon name="camera" size={size * 0.5} />
    </button>
  ) : (
    <span className="cards-avatar" style={style} aria-hidden="true">{initials(card.name)}</span>
  );
}
