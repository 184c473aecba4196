// The writing toolbar above the editor, its pickers, the "More tools" panel with its dialogs, and their labels.
export { WritingToolbar, DESKTOP_TOOLS, type WritingTool } from './WritingToolbar';
export { AlignmentPicker, ListPicker, ALIGNMENTS } from './pickers';
export { EditorToolPopover } from './EditorToolPopover';
export { toolPopoverPlacement, type ToolFrame, type ToolRect } from './toolPopoverPlacement';
export { useActionTooltip, tooltipPlacement } from './actionTooltip';
export { ProseV2Tools, type ToolDialogRequest } from './ProseV2Tools';
export { TOOL_DIALOGS, type ToolDialogKind } from './toolDialog';
export { proseLinkInput } from './proseLinkInput';
export { codeLanguages } from './codeLanguages';
export { proseToolLabels, proseV2Tools, toolLabel, type ToolLabels } from './toolLabels';
