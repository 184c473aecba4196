// The writing toolbar above the editor, its pickers, the "More tools" panel with its dialogs, and their labels.
export { WritingToolbar } from './WritingToolbar';
export { DESKTOP_TOOLS, MOBILE_TOOL_ROWS, mobileToolWidth, type WritingTool } from './toolbarLayout';
export { WritingViewToggle } from './WritingViewToggle';
export { AlignmentPicker, ListPicker, ALIGNMENTS } from './pickers';
export { EditorToolPopover } from './EditorToolPopover';
export { toolPopoverPlacement, type ToolFrame, type ToolRect } from './toolPopoverPlacement';
export { useActionTooltip, tooltipPlacement } from './actionTooltip';
export { ProseV2Tools, type ToolDialogRequest } from './ProseV2Tools';
export type { LinkPreviewLoader } from './ToolDialog';
export { TOOL_DIALOGS, type ToolDialogKind } from './toolDialog';
export { proseLinkInput } from './proseLinkInput';
export { codeLanguages } from './codeLanguages';
export { proseToolLabels, proseV2Tools, toolLabel, type ToolLabels } from './toolLabels';
