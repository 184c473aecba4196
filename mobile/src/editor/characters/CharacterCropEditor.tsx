import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import type { CharacterCrop } from '@/records';
import { type CropCorner, type CropSquare, cropSelection, updateCropSelection } from './cropGeometry';

/** The box the picture is fitted into, in px. */
const FRAME = 280;
const HANDLE = 24;
const MOVE_INSET = 12;

/** Chooses the face square of a picture: drag inside to move it, drag a corner to resize it. */
export function CharacterCropEditor({ uri, crop, onChange, onDone, onCancel, busy = false }: {
  uri: string;
  crop: CharacterCrop;
  onChange(crop: CharacterCrop): void;
  onDone(): void;
  onCancel(): void;
  busy?: boolean;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [natural, setNatural] = useState<{ uri: string; width: number; height: number } | null>(null);
  const drag = useRef<{ pointer: number; x: number; y: number; start: CropSquare; corner?: CropCorner } | null>(null);
  const size = natural?.uri === uri ? natural : null;
  const scale = size ? Math.min(FRAME / size.width, FRAME / size.height) : 1;
  const square = size ? cropSelection(size.width, size.height, crop) : null;

  const down = (corner?: CropCorner) => (event: ReactPointerEvent<HTMLElement>) => {
    if (busy || size === null || square === null) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { pointer: event.pointerId, x: event.clientX, y: event.clientY, start: square, ...(corner ? { corner } : {}) };
  };
  const move = (event: ReactPointerEvent<HTMLElement>) => {
    const active = drag.current;
    if (busy || active === null || active.pointer !== event.pointerId || size === null) return;
    onChange(updateCropSelection(size.width, size.height, active.start, (event.clientX - active.x) / scale, (event.clientY - active.y) / scale, active.corner));
  };
  const up = () => {
    drag.current = null;
  };

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, alignItems: 'center' }} data-testid="character-crop">
      <div style={{ position: 'relative', width: size ? size.width * scale : FRAME, height: size ? size.height * scale : FRAME, overflow: 'hidden', touchAction: 'none' }}
        onPointerMove={move} onPointerUp={up} onPointerCancel={up}>
        <img src={uri} alt="" draggable={false}
          onLoad={(event) => setNatural({ uri, width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
          style={{ display: 'block', width: '100%', height: '100%', objectFit: 'contain', userSelect: 'none' }} />
        {square ? (
          <div style={{ position: 'absolute', left: square.x * scale, top: square.y * scale, width: square.side * scale, height: square.side * scale,
            border: '1px solid rgba(255,255,255,0.5)', boxSizing: 'border-box' }}>
            {/* Everything outside the face circle is dimmed. */}
            <div style={{ position: 'absolute', inset: 0, borderRadius: '50%', boxShadow: '0 0 0 9999px rgba(0,0,0,0.55)', border: '2px dashed #fff', pointerEvents: 'none' }} />
            <div onPointerDown={down()} aria-hidden style={{ position: 'absolute', inset: MOVE_INSET, cursor: 'move' }} />
            {(['tl', 'tr', 'bl', 'br'] as const).map((corner) => (
              <div key={corner} onPointerDown={down(corner)} aria-hidden data-corner={corner}
                style={{ position: 'absolute', width: HANDLE, height: HANDLE, display: 'grid', placeItems: 'center', cursor: 'nwse-resize',
                  left: corner[1] === 'l' ? -HANDLE / 2 : undefined, right: corner[1] === 'r' ? -HANDLE / 2 : undefined,
                  top: corner[0] === 't' ? -HANDLE / 2 : undefined, bottom: corner[0] === 'b' ? -HANDLE / 2 : undefined }}>
                <span style={{ width: 9, height: 9, background: '#fff', border: '1px solid rgba(0,0,0,0.4)' }} />
              </div>
            ))}
          </div>
        ) : null}
      </div>
      <AppText className="text-sm" style={{ color: colors.onSurfaceVariant, textAlign: 'center' }}>{t('editor.characters.cropHint')}</AppText>
      <div style={{ display: 'flex', gap: 8 }}>
        <Button label={t('common.actions.cancel')} variant="secondary" size="sm" disabled={busy} onPress={onCancel} />
        <Button label={t('editor.characters.cropDone')} size="sm" loading={busy} disabled={size === null} onPress={onDone} />
      </div>
    </div>
  );
}
