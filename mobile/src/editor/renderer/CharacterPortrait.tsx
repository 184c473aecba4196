import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { BookCharacter, CharacterCrop } from '@/records';
import { characterCropFrame } from './characterCrop';
import { useAttachmentUri } from './readingImages';

/** A picture clipped to a circle, placed by its crop once its natural size is known, else contained. */
export function CharacterPortraitImage({ uri, size, crop, label, onError }: {
  uri: string;
  size: number;
  crop?: CharacterCrop;
  label?: string;
  onError?(): void;
}) {
  const [natural, setNatural] = useState<{ uri: string; width: number; height: number } | null>(null);
  const frame = crop !== undefined && natural?.uri === uri ? characterCropFrame(size, natural.width, natural.height, crop) : undefined;
  return (
    <span style={{ position: 'relative', display: 'block', width: size, height: size, borderRadius: '50%', overflow: 'hidden' }}>
      <img src={uri} alt={label ?? ''} onError={onError}
        onLoad={(event) => setNatural({ uri, width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
        style={frame !== undefined
          ? { position: 'absolute', left: frame.left, top: frame.top, width: frame.width, height: frame.height, maxWidth: 'none' }
          : { width: size, height: size, objectFit: 'contain' }} />
    </span>
  );
}

/** A character's round portrait: the picture while its address has not failed, else the characters icon. */
export function CharacterPortrait({ character, size = 36, uri }: { character: BookCharacter; size?: number; uri?: string }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [failed, setFailed] = useState<string | null>(null);
  const label = t('editor.characters.portrait', { name: character.name });
  return (
    <span role="img" aria-label={label} data-testid="character-portrait"
      style={{ flex: 'none', width: size, height: size, borderRadius: '50%', background: colors.surfaceContainer, display: 'grid', placeItems: 'center', overflow: 'hidden' }}>
      {uri !== undefined && failed !== uri
        ? <CharacterPortraitImage uri={uri} size={size} crop={character.illustrationCrop} onError={() => setFailed(uri)} />
        : <Icon name="characters" size={Math.min(24, size)} color={colors.onSurfaceVariant} />}
    </span>
  );
}

/** A portrait whose picture is the character's illustration among the screen's stored pictures. */
export function CharacterPortraitContainer({ character, size }: { character: BookCharacter; size?: number }) {
  const uri = useAttachmentUri(character.illustrationAttachmentId);
  return <CharacterPortrait character={character} size={size} uri={uri} />;
}
