import './cards.css';
import { type ReactNode, useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  CAST_KEYS, CAST_ROLES, CARD_METADATA, type CardDocument, appendCastCard, castPhoto, formatCastPosition, setCastPortrait,
  setCastRelation, updateCastCard, withCardValue,
} from '@/formats';
import { saveDocumentImage } from '@/files';
import { useThemeColors } from '@/kit/useThemeColors';
import { castCardConfig } from './cardConfig';
import { CardCollection } from './CardCollection';
import { type CardEdit, CardList } from './CardList';
import { CastAvatar } from './CastAvatar';
import { CastGraph } from './CastGraph';
import { castSummary } from './castSummary';
import { canShareFiles, castPosterImage, shareCastPoster } from './castPosterImage';
import { type CastRelationDraft, CastRelationSheet } from './CastRelationSheet';
import { usePhotoAttachment } from './photos';
import { useCastView } from './useCastView';

/** Props of the cast view; without `edit` it only reads. */
export interface CastDocumentViewProps {
  data: CardDocument;
  compact?: boolean;
  title?: string;
  /** The session's change function (the undo history's, for the cast). */
  edit?: CardEdit;
  onFinish?: () => void;
  undo?: () => void;
  undoCount?: number;
  onJump?: (offset: number) => void;
  renderFrame?: (toolbar: ReactNode, body: ReactNode) => ReactNode;
}

const editingTarget = (element: Element | null) =>
  element instanceof HTMLElement &&
  (element.closest('input, textarea, [contenteditable=""], [contenteditable="true"], [role="dialog"]') !== null || element.isContentEditable);

/** The characters of a cast document: editable cards or a card collection, and the relationship map. */
export function CastDocumentView({ data, compact = false, title, edit, onFinish, undo, undoCount = 0, onJump, renderFrame }: CastDocumentViewProps) {
  const { t, i18n } = useTranslation();
  const colours = useThemeColors();
  const cards = data.cards;
  const view = useCastView(cards);
  const [mode, setMode] = useState<'cards' | 'map'>('cards');
  const [focusId, setFocusId] = useState<string>();
  const [draft, setDraft] = useState<CastRelationDraft>();
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState(false);
  const editing = edit !== undefined;

  const photo = usePhotoAttachment(useCallback((cardId: string, dataUrl: string) => {
    if (!edit) return;
    // The budget check throws before the session sees the change, so the card keeps its old photo.
    setCastPortrait(data, cardId, dataUrl);
    edit((doc) => setCastPortrait(doc, cardId, dataUrl));
  }, [edit, data]));

  const finish = () => onFinish?.();
  const switchMode = (next: 'cards' | 'map') => {
    finish();
    setMode(next);
  };

  const openRelation = (from: string, to: string) => {
    const source = cards.find((card) => card.id === from);
    const target = cards.find((card) => card.id === to);
    if (!source || !target || source === target || source.name.trim() === '' || target.name.trim() === '') return;
    const edge = view.edges.find((candidate) => candidate.from === from && candidate.to === to)
      ?? view.edges.find((candidate) => candidate.reciprocal && candidate.from === to && candidate.to === from);
    setDraft({ from, to, fromName: source.name.trim(), toName: target.name.trim(), edge });
  };

  useEffect(() => {
    if (!editing || mode !== 'map' || !undo) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== 'z' || event.shiftKey || !(event.metaKey || event.ctrlKey)) return;
      if (draft || editingTarget(document.activeElement)) return;
      event.preventDefault();
      undo();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [editing, mode, undo, draft]);

  const duplicate = useMemo(() => {
    const names = cards.map((card) => card.name.trim()).filter((name) => name !== '');
    return new Set(names).size !== names.length;
  }, [cards]);

  const add = () => {
    if (!edit) return;
    finish();
    view.setQuery('');
    view.setRole(undefined);
    const id = crypto.randomUUID();
    edit((doc) => appendCastCard(doc, id));
    setMode('cards');
    setFocusId(id);
  };

  const saveImage = async (share: boolean) => {
    setExporting(true);
    setExportError(false);
    try {
      const { fileName, bytes } = await castPosterImage(cards, colours, { title: title ?? '', language: i18n.language, t });
      if (!(share && (await shareCastPoster(fileName, bytes)))) await saveDocumentImage(bytes, fileName);
    } catch {
      setExportError(true);
    } finally {
      setExporting(false);
    }
  };

  const roleLabel = (role: string) => {
    const index = (CAST_ROLES as readonly string[]).indexOf(role);
    return index < 0 ? role : t(`cast.role${index}`);
  };
  const roleCount = (role: string) => cards.filter((card) => (card.values.get(CAST_KEYS.role) ?? '').trim() === role).length;
  const positions = useMemo(() => new Map(cards.map((card, index) => [card.id, index])), [cards]);
  const filterKey = `${view.role ?? ''}|${view.query.trim()}`;

  const toolbar = (
    <div className="cards-toolbar" role="toolbar">
      <div className="cards-chips" role="group">
        <button type="button" className="cards-chip" aria-pressed={mode === 'cards'} onClick={() => switchMode('cards')}>{t('cast.cards')}</button>
        <button type="button" className="cards-chip" aria-pressed={mode === 'map'} onClick={() => switchMode('map')}>{t('cast.map')}</button>
      </div>
      {editing ? (
        <button type="button" className="cards-primary" onClick={add}>{t('cast.add')}</button>
      ) : (
        <span>{castSummary(t, cards.length, view.edges.length)}</span>
      )}
      {mode === 'map' && (
        <>
          {editing && undo && (
            <button type="button" className="cards-chip" disabled={undoCount === 0} onClick={undo}>{t('cast.undo', { count: undoCount })}</button>
          )}
          <button type="button" className="cards-chip" disabled={cards.length === 0 || exporting} onClick={() => void saveImage(false)}>
            {t(exporting ? 'cast.exporting' : 'cast.download')}
          </button>
          {canShareFiles() && (
            <button type="button" className="cards-chip" disabled={cards.length === 0 || exporting} onClick={() => void saveImage(true)}>{t('cast.share')}</button>
          )}
        </>
      )}
    </div>
  );

  const filters = (editing || mode === 'map') && (
    <div className="cards-filters">
      <div className="cards-chips" role="group" aria-label={t('cast.field0')}>
        <button type="button" className="cards-chip" aria-pressed={view.role === undefined} onClick={() => view.setRole(undefined)}>
          {`${t('cast.all')} ${cards.length}`}
        </button>
        {view.roles.map((role) => (
          <button key={role} type="button" className="cards-chip" aria-pressed={view.role === role} onClick={() => view.setRole(role)}>
            {`${roleLabel(role)} ${roleCount(role)}`}
          </button>
        ))}
      </div>
      <input type="search" aria-label={t('cast.search')} placeholder={t('cast.search')} value={view.query} onChange={(event) => view.setQuery(event.target.value)} />
      {view.filtered && (
        <p role="status">
          {view.matched.length > 0 ? t('cast.filtered', { count: view.matched.length }) : t('cast.noMatch')}
          {' '}
          <button type="button" className="cards-chip" onClick={() => { view.setQuery(''); view.setRole(undefined); }}>{t('cast.clear')}</button>
        </p>
      )}
    </div>
  );

  const errors = (
    <>
      {duplicate && <p className="cards-notice" role="status">{t('cast.duplicate')}</p>}
      {photo.error && <p className="cards-error" role="alert">{t(photo.error === 'limit' ? 'cast.photoLimit' : 'cast.photoError')}</p>}
      {exportError && <p className="cards-error" role="alert">{t('cast.exportError')}</p>}
    </>
  );

  let body: ReactNode;
  if (mode === 'cards') {
    if (cards.length === 0) body = <p className="cards-empty">{t('cast.empty')}</p>;
    else if (edit) {
      body = (
        <CardList cards={view.matched} config={castCardConfig} edit={edit} onFinish={onFinish} focusId={focusId}
          onPickPhoto={(id) => void photo.pick(id)} photoBusy={photo.busy} positions={positions} total={cards.length} />
      );
    } else {
      // Inside a reading frame the cast's toolbar already sticks; the collection's would stick under it.
      body = <CardCollection cards={cards} config={castCardConfig} compact={compact || renderFrame !== undefined} onJump={onJump} />;
    }
  } else {
    body = (
      <>
        <p className="cards-hint">{t(editing ? 'cast.mapHint' : 'cast.readHint')}</p>
        <CastGraph
          cards={cards} selected={view.selected} matched={view.matchedIds} filterKey={filterKey} onSelect={view.select}
          onMove={edit && ((id, point) => edit((doc) => updateCastCard(doc, id, (card) => withCardValue(card, CARD_METADATA.position, formatCastPosition(point.x, point.y)))))}
          onConnect={edit && openRelation}
          onEdge={edit && ((edge) => openRelation(edge.from, edge.to))}
        />
        {view.selected !== undefined && selectedPanel()}
      </>
    );
  }

  function selectedPanel() {
    const card = cards.find((candidate) => candidate.id === view.selected);
    if (!card) return null;
    const name = (id: string) => cards.find((candidate) => candidate.id === id)?.name.trim() ?? '';
    const touching = view.edges.filter((edge) => edge.from === card.id || edge.to === card.id);
    const role = (card.values.get(CAST_KEYS.role) ?? '').trim();
    return (
      <section className="cards-panel" aria-label={card.name.trim()}>
        <header className="cards-card-header">
          <CastAvatar card={card} size={48} onPick={edit && (() => void photo.pick(card.id))} busy={photo.busy} />
          <strong>{card.name.trim()}</strong>
          {role !== '' && <span className="cards-tag">{roleLabel(role)}</span>}
          {edit && castPhoto(card) && (
            <button type="button" className="cards-chip" onClick={() => edit((doc) => updateCastCard(doc, card.id, (c) => withCardValue(c, CARD_METADATA.photo, '')))}>
              {t('cast.removePhoto')}
            </button>
          )}
        </header>
        <ul className="cards-relations">
          {touching.map((edge) => {
            const other = edge.from === card.id ? edge.to : edge.from;
            const line = edge.style.arrow === 'none' ? name(other)
              : edge.style.arrow === 'double' ? `${card.name.trim()} ↔ ${name(other)}`
              : `${name(edge.from)} → ${name(edge.to)}`;
            return (
              <li key={edge.id}>
                <span>{line}</span>
                {edit ? (
                  <>
                    <button type="button" className="cards-chip" onClick={() => openRelation(edge.from, edge.to)}>{edge.label || t('cast.addRelation')}</button>
                    <button type="button" className="cards-chip" onClick={() => edit((doc) => setCastRelation(doc, edge.from, edge.to, '', undefined, true))}>
                      {t('cast.disconnect')}
                    </button>
                  </>
                ) : (
                  edge.label !== '' && <span className="cards-tag">{edge.label}</span>
                )}
              </li>
            );
          })}
        </ul>
        {edit && (
          <div className="cards-chips" role="group" aria-label={t('cast.connect')}>
            {cards.filter((other) => other.id !== card.id && other.name.trim() !== '').map((other) => (
              <button key={other.id} type="button" className="cards-chip" aria-label={`${t('cast.connect')} ${other.name.trim()}`}
                onClick={() => openRelation(card.id, other.id)}>{`＋ ${other.name.trim()}`}</button>
            ))}
          </div>
        )}
      </section>
    );
  }

  const content = (
    <>
      {filters}
      {errors}
      {body}
      {draft && edit && (
        <CastRelationSheet
          draft={draft}
          onClose={() => setDraft(undefined)}
          onSave={(label, style) => {
            edit((doc) => setCastRelation(doc, draft.from, draft.to, label, style));
            setDraft(undefined);
          }}
          onRemove={() => {
            edit((doc) => setCastRelation(doc, draft.from, draft.to, '', undefined, true));
            setDraft(undefined);
          }}
        />
      )}
    </>
  );
  return <div className="cards-view">{renderFrame ? renderFrame(toolbar, content) : <>{toolbar}{content}</>}</div>;
}
