import type { ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { DiaryWritingSession, SchedulerWritingSession, TimelineWritingSession } from '@/editor/structured';
import type { StructuredWritingType } from '@/formats';
import { ScreenState } from '@/kit/StateNotice';
import type { DocumentRecord } from '@/records';
import { GeneralWritingSession } from './GeneralWritingSession';

/** What every writing session takes: the document and whether it is new (not stored yet). */
export type WritingSession = ComponentType<{ initial: DocumentRecord; isNew?: boolean }>;

// seam: cast and world views arrive with their screens; until then their documents open to this notice and
// stay as stored.
function CardSessionSeam() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return <ScreenState kind="empty" icon="characters" title={t('writingSession.cardsUnavailable')} actionLabel={t('reading.openLibrary')} onAction={() => navigate(-1)} />;
}

/** The session of each writing type. */
export const writingEditors: Record<StructuredWritingType | 'blank', WritingSession> = {
  diary: DiaryWritingSession,
  world: CardSessionSeam,
  blank: GeneralWritingSession,
  scheduler: SchedulerWritingSession,
  timeline: TimelineWritingSession,
  characters: CardSessionSeam,
};
