import { type ReactNode, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CARD_HIDDEN, type Card } from '@/formats';
import { useThemeColors } from '@/kit/useThemeColors';
import { type CardConfig, cardValue, optionLabel } from './cardConfig';
import { CardHighlight } from './CardHighlight';
import { CastAvatar } from './CastAvatar';
import { type CardSort, filterCards } from './filterCards';

interface CardCollectionProps {
  cards: readonly Card[];
  config: CardConfig;
  compact?: boolean;
  onJump?: (offset: number) => void;
  renderFrame?: (toolbar: ReactNode, body: ReactNode) => ReactNode;
}

/** The cards of a cast or world document for reading: searchable, filterable by category and sortable. */
export function CardCollection({ cards, config, compact = false, onJump, renderFrame }: CardCollectionProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const language = i18n.language;
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<string>();
  const [sort, setSort] = useState<CardSort>('default');
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set(cards[0] ? [cards[0].id] : []));
  const [current, setCurrent] = useState(0);
  const cardElements = useRef(new Map<string, HTMLElement>());

  const listed = useMemo(() => filterCards(cards, config, category, query, sort, language, t), [cards, config, category, query, sort, language, t]);
  const categories = useMemo(
    () => [...new Set(cards.map((card) => cardValue(card, config.categoryLabel)).filter((value) => value !== ''))],
    [cards, config],
  );
  const searching = query.trim() !== '';
  const total = listed.length;
  const index = total === 0 ? 0 : Math.min(current, total - 1);

  useEffect(() => setCurrent(0), [query, category]);
  useEffect(() => {
    if (!searching || total === 0) return;
    const element = cardElements.current.get(listed[index].id);
    if (!element) return;
    if (onJump) onJump(element.offsetTop);
    else element.scrollIntoView?.({ block: 'center' });
  }, [searching, index, listed, total, onJump]);

  const step = (delta: number) => setCurrent((value) => (total === 0 ? 0 : (((value + delta) % total) + total) % total));
  const allOpen = listed.length > 0 && listed.every((card) => open.has(card.id));

  const toolbar = (
    <div className={compact ? 'cards-collection-toolbar' : 'cards-collection-toolbar cards-sticky'} role="toolbar"
      style={compact ? undefined : { background: colors.background }}>
      <span>{t('cardCollection.count', { count: cards.length })}</span>
      <button type="button" className="cards-chip" disabled={searching} onClick={() =>
        setOpen((previous) => {
          const next = new Set(previous);
          for (const card of listed) if (allOpen) next.delete(card.id); else next.add(card.id);
          return next;
        })}>
        {t(allOpen ? 'cardCollection.collapseAll' : 'cardCollection.expandAll')}
      </button>
      <input
        type="search" aria-label={t(config.searchKey)} placeholder={t(config.searchKey)} value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') setQuery('');
          if (event.key === 'Enter') step(event.shiftKey ? -1 : 1);
        }}
      />
      <div className="cards-chips" role="group">
        <button type="button" className="cards-chip" aria-pressed={category === undefined} onClick={() => setCategory(undefined)}>{t('cardCollection.all')}</button>
        {categories.map((value) => (
          <button key={value} type="button" className="cards-chip" aria-pressed={category === value} onClick={() => setCategory(value)}>
            {optionLabel(config, value, t)}
          </button>
        ))}
      </div>
      <select aria-label={t('cardCollection.sort')} value={sort} onChange={(event) => setSort(event.target.value as CardSort)}>
        <option value="default">{t('cardCollection.default')}</option>
        <option value="name">{t('cardCollection.name')}</option>
        <option value="recent">{t('cardCollection.recent')}</option>
      </select>
      {searching && (
        <span role="status">
          {total > 0 ? t('cardCollection.results', { current: index + 1, total }) : t('cardCollection.noMatch', { query: query.trim() })}
          {category !== undefined && ` ${t('cardCollection.within')}`}
        </span>
      )}
      {searching && total > 0 && (
        <>
          <button type="button" className="cards-icon" aria-label={t('cardCollection.previous')} onClick={() => step(-1)}>↑</button>
          <button type="button" className="cards-icon" aria-label={t('cardCollection.next')} onClick={() => step(1)}>↓</button>
        </>
      )}
    </div>
  );

  let body: ReactNode;
  if (cards.length === 0) body = <p className="cards-empty">{t('cardCollection.empty')}</p>;
  else if (listed.length === 0) {
    body = (
      <div className="cards-empty">
        <button type="button" className="cards-chip" onClick={() => { setQuery(''); setCategory(undefined); }}>{t('cardCollection.clear')}</button>
      </div>
    );
  } else {
    body = (
      <div className="cards-list">
        {listed.map((card, at) => {
          const expanded = searching || open.has(card.id);
          const summary = cardValue(card, config.summaryLabel);
          return (
            <article key={card.id} className="cards-card" data-current={searching && at === index ? 'true' : undefined}
              ref={(element) => { if (element) cardElements.current.set(card.id, element); else cardElements.current.delete(card.id); }}>
              <header className="cards-card-header">
                <button type="button" className="cards-toggle" aria-expanded={expanded} disabled={searching}
                  onClick={() => setOpen((previous) => {
                    const next = new Set(previous);
                    if (next.has(card.id)) next.delete(card.id); else next.add(card.id);
                    return next;
                  })}>{expanded ? '▾' : '▸'}</button>
                <CastAvatar card={card} size={36} />
                <h3 className="cards-title"><CardHighlight text={card.name.trim() || t(config.untitledKey)} query={query} language={language} /></h3>
              </header>
              {expanded ? (
                <dl className="cards-fields">
                  {[...card.values].filter(([label, value]) => !CARD_HIDDEN.includes(label) && value.trim() !== '').map(([label, value]) => {
                    const known = config.fields.indexOf(label);
                    const shown = label === config.categoryLabel ? optionLabel(config, value, t) : value;
                    return (
                      <div key={label} className="cards-field">
                        <dt className="cards-field-label">{known >= 0 ? t(config.fieldKeys[known]) : label}</dt>
                        <dd><CardHighlight text={shown} query={query} language={language} /></dd>
                      </div>
                    );
                  })}
                </dl>
              ) : (
                summary !== '' && <p className="cards-summary">{summary}</p>
              )}
            </article>
          );
        })}
      </div>
    );
  }
  return <>{renderFrame ? renderFrame(toolbar, body) : <div className="cards-collection">{toolbar}{body}</div>}</>;
}
