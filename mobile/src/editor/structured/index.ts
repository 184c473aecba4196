// The structured writing sessions: the frame they share and one session per writing type built here.
export { TimelineWritingSession } from './TimelineWritingSession';
export { SchedulerWritingSession } from './SchedulerWritingSession';
export { StructuredSessionFrame } from './StructuredSessionFrame';
export { sessionStatusKey, type SessionKeys } from '@/library/writing';
export { DiaryWritingSession } from './DiaryWritingSession';
export { CastWritingSession } from './CastWritingSession';
export { WorldWritingSession } from './WorldWritingSession';
export { createCastStarter } from './castStarter';
export { useDraftLocation } from './useDraftLocation';
