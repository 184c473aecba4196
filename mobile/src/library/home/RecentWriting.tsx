import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { routes } from '@/routing/routes';
import { useAppClock } from '@/lifecycle/appClock';
import { BookCover } from '../covers/BookCover';
import { ManuscriptStageTag } from '../book/ManuscriptStageTag';
import { BookShape } from '../covers/BookShape';
import { formatHomeDate } from '../dates';
import type { HomeDocument } from '../homeContent';
import { SchedulerDueBadge } from './widgets/SchedulerDueBadge';

/** One recent document: the book's cover, title (with its manuscript stage when asked), preview and "book · date". */
export function RecentRow({ document, withStage = false }: { document: HomeDocument; withStage?: boolean }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const now = useAppClock();
  return (
    <button type="button" onClick={() => navigate(routes.note(document.id))} data-testid="recent-row"
      style={{ display: 'flex', gap: 12, alignItems: 'center', width: '100%', padding: 8, border: 'none', borderRadius: 10, background: 'transparent', cursor: 'pointer', textAlign: 'left' }}>
      <BookShape width={36}><BookCover coverAttachmentId={document.bookCoverAttachmentId} coverUri={document.bookCoverUri} /></BookShape>
      <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
        <span style={{ display: 'flex', alignItems: 'center', gap: 8, minWidth: 0 }}>
          <AppText className="text-sm" data-testid="recent-row-title" style={{ fontWeight: 600, color: colors.onSurface, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
            {document.title || t('home.untitled')}
          </AppText>
          {withStage ? <ManuscriptStageTag document={document} /> : null}
        </span>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {document.previewText || t('home.emptyDocument')}
        </AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>
          {t('home.documentMeta', { book: document.bookTitle, date: formatHomeDate(document.updatedAt, i18n.resolvedLanguage, now) })}
        </AppText>
      </span>
      {document.writingType === 'scheduler' ? <SchedulerDueBadge document={document} /> : null}
    </button>
  );
}

/**
 * Recent writing: up to `limit` rows and "more" when there are more (`total`, when only the first rows were
 * read); "home.noRecent" when there are none.
 */
export function RecentWriting({ documents, limit, total = documents.length }: { documents: readonly HomeDocument[]; limit: number; total?: number }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  if (documents.length === 0) return <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('home.noRecent')}</AppText>;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }} data-testid="recent-writing">
      {documents.slice(0, limit).map((document) => <RecentRow key={document.id} document={document} />)}
      {total > limit ? (
        <Button label={t('library.home.more')} variant="ghost" size="sm" onPress={() => navigate(routes.recent)} />
      ) : null}
    </div>
  );
}

/** The "continue writing" card: the newest recent document, opening its editor. */
export function ContinueCard({ document }: { document: HomeDocument }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const now = useAppClock();
  return (
    <CoachmarkTarget id="homeRecent.continue">
      <button type="button" onClick={() => navigate(routes.editNote(document.id))} data-testid="continue-card"
        style={{ display: 'flex', gap: 16, alignItems: 'center', width: '100%', padding: 16, borderRadius: 16, cursor: 'pointer', textAlign: 'left',
          border: `1px solid ${colors.outlineVariant}`, background: colors.surfaceContainerLow }}>
        <BookShape width={56}><BookCover coverAttachmentId={document.bookCoverAttachmentId} coverUri={document.bookCoverUri} /></BookShape>
        <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.home.continueWriting')}</AppText>
          <AppText className="text-base" style={{ fontWeight: 600, color: colors.onSurface }}>{document.title || t('home.untitled')}</AppText>
          <AppText className="text-sm" style={{ color: colors.onSurfaceVariant, overflow: 'hidden', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical' }}>
            {document.previewText || t('home.emptyDocument')}
          </AppText>
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>
            {`${document.bookTitle} · ${t('library.home.lastEdited', { date: formatHomeDate(document.updatedAt, i18n.resolvedLanguage, now) })}`}
          </AppText>
        </span>
        {document.writingType === 'scheduler' ? <SchedulerDueBadge document={document} /> : null}
      </button>
    </CoachmarkTarget>
  );
}
