// New documents and the guarded write of structured documents, shared by the library screens and the editors.
export { createDocument, keepDocumentCopy, prepareDocument, type NewDocumentStore } from './createDocument';
export {
  castAdapter, changeCast, changeDiary, changeModel, changeScheduler, changeTimeline, changeWorld, diaryAdapter, formChange, queueDocumentWrite,
  schedulerAdapter, timelineAdapter, worldAdapter, type GuardedWriteStore, type WritingTypeAdapter,
} from './changeModel';
export { saveAtOnce, sessionStatusKey, writingFormAdapter, type SessionKeys } from './writingForm';
export { useSchedulerToday } from './useSchedulerToday';
export { SchedulerView } from './SchedulerView';
export { SchedulerDatePicker } from './SchedulerDatePicker';
export { SchedulerDeadlineSheet } from './SchedulerDeadlineSheet';
export { nextSchedulerTag } from './schedulerOperations';
export { TimelineEditor, moveTimelineEvent, restoreTimelineEvent } from './TimelineEditor';
export { WritingTypePicker } from './WritingTypePicker';
export { readRecentWritingType, rememberWritingType } from './recentWritingType';
export { TimelineReadView, timelineColumns } from './TimelineReadView';
export { escapeXml, posterScale, saveTimelinePosters, timelinePosters, wrapPosterText, type TimelinePosterText } from './timelinePoster';
export { structuredReadingView } from './StructuredReadingView';
export { DocumentImages, unreferencedImageIds } from './DocumentImages';
export { DiaryDocumentView, diarySummary, setDiaryEntry, shiftDiaryPage } from './diary/DiaryDocumentView';
export { DIARY_APPEARANCE_KEY, diaryCountryDefaults, readDiaryAppearance, useDiaryAppearance, type DiaryAppearance } from './diary/diaryAppearance';
export { mixColor, schedulerTagColors, type TagColors } from './schedulerTagColors';
