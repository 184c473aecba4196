import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CARD_METADATA, type Card, type CardDocument, withCardValue } from '@/formats';
import { type CardConfig, cardFieldLabels, cardValue, optionLabel } from './cardConfig';
import { CastAvatar } from './CastAvatar';

/** The session's change function: an update of the model, committing (its own undo step) or typing. */
export type CardEdit = (update: (model: CardDocument) => CardDocument, commit?: boolean) => void;

interface CardListProps {
  cards: readonly Card[];
  config: CardConfig;
  edit: CardEdit;
  onFinish?: () => void;
  /** The card whose name field takes the focus (a card just added). */
  focusId?: string;
  onPickPhoto?: (cardId: string) => void;
  photoBusy?: boolean;
  /** Index of each card in the whole document, for moves. */
  positions: ReadonlyMap<string, number>;
  total: number;
}

/** The editable cards of a cast or world document, one under the other. */
export function CardList({ cards, config, edit, onFinish, focusId, onPickPhoto, photoBusy, positions, total }: CardListProps) {
  const first = cards[0]?.id;
  return (
    <div className="cards-list">
      {cards.map((card) => (
        <EditableCard
          key={card.id} card={card} config={config} edit={edit} onFinish={onFinish} focus={card.id === focusId}
          startOpen={card.id === first || card.id === focusId} onPickPhoto={onPickPhoto} photoBusy={photoBusy}
          index={positions.get(card.id) ?? 0} total={total}
        />
      ))}
    </div>
  );
}

interface EditableCardProps {
  card: Card;
  config: CardConfig;
  edit: CardEdit;
  onFinish?: () => void;
  focus: boolean;
  startOpen: boolean;
  onPickPhoto?: (cardId: string) => void;
  photoBusy?: boolean;
  index: number;
  total: number;
}

function EditableCard({ card, config, edit, onFinish, focus, startOpen, onPickPhoto, photoBusy, index, total }: EditableCardProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(startOpen);
  const nameField = useRef<HTMLInputElement>(null);
  // The last name that was not blank: relation lines that named the card follow it while a name is retyped.
  const lastName = useRef(card.name.trim() !== '' ? card.name : '');
  if (card.name.trim() !== '') lastName.current = card.name;

  useEffect(() => {
    if (focus) {
      setOpen(true);
      nameField.current?.focus();
    }
  }, [focus]);

  const category = cardValue(card, config.categoryLabel);
  const setValue = (label: string, value: string, commit: boolean) =>
    edit((doc) => config.update(doc, card.id, (current) => withCardValue(current, label, value)), commit);
  const title = card.name.trim() || t(config.untitledKey);

  return (
    <article className="cards-card" aria-label={title} data-card-id={card.id}>
      <header className="cards-card-header">
        <button type="button" className="cards-toggle" aria-expanded={open} aria-label={title} onClick={() => setOpen((value) => !value)}>
          {open ? '▾' : '▸'}
        </button>
        {category !== '' && <span className="cards-tag">{optionLabel(config, category, t)}</span>}
        <CastAvatar card={card} size={36} onPick={onPickPhoto && (() => onPickPhoto(card.id))} busy={photoBusy} />
        <input
          ref={nameField}
          className="cards-name"
          aria-label={t(config.nameKey)}
          placeholder={t(config.untitledKey)}
          value={card.name}
          onChange={(event) => {
            const name = event.target.value;
            // The rename cleans the name for the relation lines; the field keeps what is typed (a space
            // before the next word), and the writer cleans the name when the body is written.
            edit((doc) => {
              const renamed = config.rename(doc, card.id, name, lastName.current);
              if (name.trim() === '') return renamed;
              return config.update(renamed, card.id, (current) => ({ ...current, name: name.replace(/[\r\n]+/g, ' ') }));
            }, false);
          }}
          onBlur={onFinish}
        />
        <button type="button" className="cards-icon" aria-label={t('cast.moveUp')} disabled={index === 0}
          onClick={() => edit((doc) => config.move(doc, card.id, -1))}>↑</button>
        <button type="button" className="cards-icon" aria-label={t('cast.moveDown')} disabled={index >= total - 1}
          onClick={() => edit((doc) => config.move(doc, card.id, 1))}>↓</button>
        <button type="button" className="cards-icon" aria-label={t(config.removeKey)} onClick={() => edit((doc) => config.remove(doc, card.id))}>✕</button>
      </header>
      {open && (
        <div className="cards-fields">
          {onPickPhoto && (
            <div className="cards-photo-row">
              <CastAvatar card={card} size={64} onPick={() => onPickPhoto(card.id)} busy={photoBusy} />
              {cardValue(card, CARD_METADATA.photo) !== '' && (
                <button type="button" className="cards-chip" onClick={() => setValue(CARD_METADATA.photo, '', true)}>{t('cast.removePhoto')}</button>
              )}
            </div>
          )}
          {cardFieldLabels(config, card).map((label, position) => {
            const known = config.fields.indexOf(label);
            const caption = known >= 0 ? t(config.fieldKeys[known]) : label;
            const value = cardValue(card, label);
            if (known === 0) {
              return (
                <div key={label} className="cards-field" role="group" aria-label={caption}>
                  <span className="cards-field-label">{caption}</span>
                  <div className="cards-chips">
                    {config.options.map((option, at) => (
                      <button key={option} type="button" className="cards-chip" aria-pressed={value === option}
                        onClick={() => setValue(label, value === option ? '' : option, true)}>
                        {t(config.optionKeys[at])}
                      </button>
                    ))}
                  </div>
                </div>
              );
            }
            const multiline = known >= 0 ? config.multiline(known) : position > 1;
            return (
              <label key={label} className="cards-field">
                <span className="cards-field-label">{caption}</span>
                {multiline ? (
                  <textarea rows={3} value={value} onChange={(event) => setValue(label, event.target.value, false)} onBlur={onFinish} />
                ) : (
                  <input value={value} onChange={(event) => setValue(label, event.target.value, false)} onBlur={onFinish} />
                )}
              </label>
            );
          })}
          {config.hintKey && <p className="cards-hint">{t(config.hintKey)}</p>}
        </div>
      )}
    </article>
  );
}
