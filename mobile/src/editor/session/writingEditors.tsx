import type { ComponentType } from 'react';
import {
  CastWritingSession, DiaryWritingSession, SchedulerWritingSession, TimelineWritingSession, WorldWritingSession,
} from '@/editor/structured';
import type { StructuredWritingType } from '@/formats';
import type { DocumentRecord } from '@/records';
import { GeneralWritingSession } from './GeneralWritingSession';

/** What every writing session takes: the document and whether it is new (not stored yet). */
export type WritingSession = ComponentType<{ initial: DocumentRecord; isNew?: boolean }>;

/** The session of each writing type. */
export const writingEditors: Record<StructuredWritingType | 'blank', WritingSession> = {
  diary: DiaryWritingSession,
  world: WorldWritingSession,
  blank: GeneralWritingSession,
  scheduler: SchedulerWritingSession,
  timeline: TimelineWritingSession,
  characters: CastWritingSession,
};
