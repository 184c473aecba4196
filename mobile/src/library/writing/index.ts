// New documents and the guarded write of structured documents, shared by the library screens and the editors.
export { createDocument, prepareDocument, type NewDocumentStore } from './createDocument';
export {
  changeModel, changeScheduler, formChange, queueDocumentWrite, schedulerAdapter, type GuardedWriteStore, type WritingTypeAdapter,
} from './changeModel';
