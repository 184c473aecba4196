// The writing session: the note editor route's screen, the recovery prompt and the manuscript screen.
export { NoteEditorScreen } from './NoteEditorScreen';
export { NewWritingScreen, chooseWritingBook, type BookChoice } from './NewWritingScreen';
export { writingEditors, type WritingSession } from './writingEditors';
export { GeneralWritingSession } from './GeneralWritingSession';
export { ManuscriptScreen } from './ManuscriptScreen';
export { useProseV2Bridge, BRIDGE_LIMIT, type ProseV2Bridge, type WritingCommandRequest } from './useProseV2Bridge';
export { combinedSaveState, saveLabelKey } from './saveState';
export { OPEN_URL_COMMAND, isOpenableLink, openExternalLink } from './externalLinks';
