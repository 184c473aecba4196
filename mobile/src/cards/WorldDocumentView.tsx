import './cards.css';
import { type ReactNode, useCallback, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { type CardDocument, newWorldCard, setWorldPhoto } from '@/formats';
import { worldCardConfig } from './cardConfig';
import { CardCollection } from './CardCollection';
import { type CardEdit, CardList } from './CardList';
import { usePhotoAttachment } from './photos';

/** Props of the world view; without `edit` it only reads. */
export interface WorldDocumentViewProps {
  data: CardDocument;
  compact?: boolean;
  edit?: CardEdit;
  onFinish?: () => void;
  onJump?: (offset: number) => void;
  renderFrame?: (toolbar: ReactNode, body: ReactNode) => ReactNode;
}

/** The cards of a world document: editable in its session, a searchable collection in reading. */
export function WorldDocumentView({ data, compact = false, edit, onFinish, onJump, renderFrame }: WorldDocumentViewProps) {
  const { t } = useTranslation();
  const [focusId, setFocusId] = useState<string>();
  const photo = usePhotoAttachment(useCallback((cardId: string, dataUrl: string) => {
    if (!edit) return;
    // The budget check throws before the session sees the change, so the card keeps its old photo.
    setWorldPhoto(data, cardId, dataUrl);
    edit((doc) => setWorldPhoto(doc, cardId, dataUrl));
  }, [edit, data]));
  const positions = useMemo(() => new Map(data.cards.map((card, index) => [card.id, index])), [data.cards]);

  if (!edit) return <div className="cards-view"><CardCollection cards={data.cards} config={worldCardConfig} compact={compact} onJump={onJump} renderFrame={renderFrame} /></div>;

  const add = () => {
    onFinish?.();
    const card = newWorldCard();
    edit((doc) => ({ ...doc, cards: [...doc.cards, card] }));
    setFocusId(card.id);
  };
  const toolbar = (
    <div className="cards-toolbar" role="toolbar">
      <button type="button" className="cards-primary" onClick={add}>{t('world.add')}</button>
    </div>
  );
  const body = (
    <>
      {photo.error && <p className="cards-error" role="alert">{t(photo.error === 'limit' ? 'cast.photoLimit' : 'cast.photoError')}</p>}
      <CardList cards={data.cards} config={worldCardConfig} edit={edit} onFinish={onFinish} focusId={focusId}
        onPickPhoto={(id) => void photo.pick(id)} photoBusy={photo.busy} positions={positions} total={data.cards.length} />
    </>
  );
  return <div className="cards-view">{renderFrame ? renderFrame(toolbar, body) : <>{toolbar}{body}</>}</div>;
}
