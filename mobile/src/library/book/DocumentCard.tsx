import { useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { documentPreviewText } from '@/editor/markdown/plainText';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { formatHomeDate } from '../dates';
import { SchedulerDueBadge } from '../home/widgets/SchedulerDueBadge';
import { type CardDocument, cardSummary, documentIcon, firstEmoji } from './documentCardText';
import { useDocumentImages } from './documentImages';
import { ManuscriptStageTag } from './ManuscriptStageTag';

/** Leftward travel at which a swiped card opens its actions, in px. */
export const SWIPE_THRESHOLD = 36;
const ACTIONS_WIDTH = 200;

/** The document actions a card offers. */
export interface DocumentCardActions {
  onOpen(): void;
  onEdit(): void;
  onMove(): void;
  onDelete(): void;
  /** Present when chapter numbering can be toggled for this document. */
  onToggleNumbering?(): void;
  /** Present when the card can move up or down in the manuscript. */
  onChapterUp?(): void;
  onChapterDown?(): void;
  onImage(attachmentId: string): void;
}

/** Props of `DocumentCard`. */
export interface DocumentCardProps extends DocumentCardActions {
  readonly document: CardDocument & { id: string; updatedAt: string; bookProtected?: boolean };
  readonly chapterNumber?: number;
  readonly numbered: boolean;
  readonly first?: boolean;
  onPointerDown?(event: ReactPointerEvent): void;
  tapAllowed(): boolean;
}

/**
 * A document in the book's list: type, date and stage; chapter number, emoji and title; the summary; the
 * picture or a type icon. Swiping left (or the actions button) shows edit, move, numbering and delete.
 */
export function DocumentCard({ document, chapterNumber, numbered, first = false, onPointerDown, tapAllowed, ...actions }: DocumentCardProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const now = useAppClock();
  const images = useDocumentImages(document, false);
  const [revealed, setRevealed] = useState(false);
  const [swipe, setSwipe] = useState(0);
  const gesture = useRef<{ x: number; y: number; moved: boolean; horizontal: boolean } | null>(null);
  // A press that moved more than 8 px is no tap; the click after its release reads this.
  const lastPressMoved = useRef(false);
  const type = document.writingType ?? 'blank';
  const summary = cardSummary(document, t, documentPreviewText);
  const emoji = firstEmoji(document.title, summary);

  const down = (event: ReactPointerEvent) => {
    gesture.current = { x: event.clientX, y: event.clientY, moved: false, horizontal: false };
    onPointerDown?.(event);
  };
  const move = (event: ReactPointerEvent) => {
    const current = gesture.current;
    if (!current) return;
    const dx = event.clientX - current.x;
    const dy = event.clientY - current.y;
    if (Math.hypot(dx, dy) > 8) current.moved = true;
    if (!current.horizontal && Math.abs(dx) > 8 && Math.abs(dx) > Math.abs(dy)) current.horizontal = true;
    if (current.horizontal) setSwipe(Math.max(-ACTIONS_WIDTH, Math.min(0, dx + (revealed ? -ACTIONS_WIDTH : 0))));
  };
  const up = () => {
    const current = gesture.current;
    gesture.current = null;
    lastPressMoved.current = current?.moved ?? false;
    if (current?.horizontal) {
      setRevealed(swipe <= -SWIPE_THRESHOLD);
      setSwipe(0);
    }
  };
  const click = () => {
    if (lastPressMoved.current || !tapAllowed()) return;
    if (revealed) setRevealed(false);
    else actions.onOpen();
  };
  const key = (event: KeyboardEvent) => {
    if (!event.altKey) return;
    if (event.key === 'ArrowUp' && actions.onChapterUp) {
      event.preventDefault();
      actions.onChapterUp();
    } else if (event.key === 'ArrowDown' && actions.onChapterDown) {
      event.preventDefault();
      actions.onChapterDown();
    }
  };
  const offset = gesture.current?.horizontal ? swipe : revealed ? -ACTIONS_WIDTH : 0;
  const actionButton = (icon: string, label: string, onPress: () => void, color = colors.onSurface) => (
    <IconButton key={label} icon={icon} iconColor={color} iconSize={20} accessibilityLabel={label} onPress={() => {
      setRevealed(false);
      onPress();
    }} />
  );
  const card = (
    <div style={{ position: 'relative', overflow: 'hidden', borderRadius: 16 }} data-testid="document-card" data-document-id={document.id}>
      {revealed || offset < 0 ? (
        <div role="group" aria-label={t('reading.documentActions')} style={{ position: 'absolute', top: 0, right: 0, bottom: 0, width: ACTIONS_WIDTH,
          display: 'flex', alignItems: 'center', justifyContent: 'flex-end', gap: 0, background: colors.surfaceContainerHigh, paddingRight: 4 }}>
          {actionButton('pen', t('reading.edit'), actions.onEdit)}
          {actionButton('move', t('reading.move'), actions.onMove)}
          {actions.onToggleNumbering
            ? actionButton('number-list', t(numbered ? 'reading.chapters.exclude' : 'reading.chapters.include'), actions.onToggleNumbering)
            : null}
          {actionButton('delete', t('reading.delete'), actions.onDelete, colors.error)}
        </div>
      ) : null}
      <div role="button" tabIndex={0} aria-label={document.title || t('reading.untitled')} onPointerDown={down} onPointerMove={move} onPointerUp={up}
        onPointerCancel={up} onClick={click} onKeyDown={(event) => {
          if (event.key === 'Enter') actions.onOpen();
          key(event);
        }}
        style={{ position: 'relative', display: 'flex', gap: 12, padding: 16, cursor: 'pointer', userSelect: 'none', touchAction: 'pan-y',
          border: `1px solid ${colors.outlineVariant}`, borderRadius: 16, background: colors.surface,
          transform: offset !== 0 ? `translateX(${offset}px)` : undefined, transition: gesture.current?.horizontal ? undefined : 'transform 150ms' }}>
        <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 6 }}>
          <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
            <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t(`writingTypes.types.${type}.title`)}</AppText>
            <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{formatHomeDate(document.updatedAt, i18n.resolvedLanguage, now)}</AppText>
            <ManuscriptStageTag document={document} />
            {document.writingType === 'scheduler' ? <SchedulerDueBadge document={document} /> : null}
          </div>
          <AppText as="h3" role="heading" className="text-base" data-testid="document-card-title" style={{ fontWeight: 600, color: colors.onSurface }}>
            {chapterNumber !== undefined ? <span data-testid="chapter-number" style={{ marginRight: 8, color: colors.onSurfaceVariant }}>{t('reading.chapters.number', { number: chapterNumber })}</span> : null}
            {emoji ? <span aria-hidden style={{ marginRight: 4 }}>{emoji}</span> : null}
            {document.title || t('reading.untitled')}
          </AppText>
          <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant, overflow: 'hidden', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical' }}>
            {summary}
          </AppText>
        </div>
        {images.thumbnail ? (
          <button type="button" aria-label={t('reading.imageActions')} onClick={(event) => {
            event.stopPropagation();
            if (images.attachmentId) actions.onImage(images.attachmentId);
          }} style={{ padding: 0, border: 'none', background: 'none', cursor: 'pointer', alignSelf: 'center' }}>
            <img src={images.thumbnail} alt="" style={{ width: 64, height: 64, objectFit: 'cover', borderRadius: 10 }} />
          </button>
        ) : (
          <div aria-hidden style={{ width: 48, height: 48, borderRadius: 12, background: colors.surfaceContainerLow, display: 'grid', placeItems: 'center', alignSelf: 'center' }}>
            <Icon name={documentIcon(document.writingType)} size={22} color={colors.onSurfaceVariant} />
          </div>
        )}
        <div style={{ display: 'flex', flexDirection: 'column', justifyContent: 'center' }} onPointerDown={(event) => event.stopPropagation()} onClick={(event) => event.stopPropagation()}>
          {actions.onChapterUp ? <IconButton icon="arrow-up" iconSize={18} accessibilityLabel={t('reading.chapters.up')} onPress={actions.onChapterUp} /> : null}
          {actions.onChapterDown ? <IconButton icon="arrow-down" iconSize={18} accessibilityLabel={t('reading.chapters.down')} onPress={actions.onChapterDown} /> : null}
          <IconButton icon="vertical-dots" iconSize={18} accessibilityLabel={t('reading.documentActions')} onPress={() => setRevealed((value) => !value)} />
        </div>
      </div>
    </div>
  );
  return first ? <CoachmarkTarget id="storyList.actions">{card}</CoachmarkTarget> : card;
}
