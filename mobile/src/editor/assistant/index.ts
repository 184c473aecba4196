export { WritingAssistant, SUGGESTIONS } from './WritingAssistant';
export { useWritingAssistant, writingModelsKey } from './useWritingAssistant';
export type { WritingAssistantEditor } from './useWritingAssistant';
export { AIModelPickerSheet } from './AIModelPickerSheet';
export { OverlayDismissPressable } from './OverlayDismissPressable';
