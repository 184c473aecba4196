// The writing toolbar above the editor, its pickers and their placement.
export { WritingToolbar, DESKTOP_TOOLS, type WritingTool } from './WritingToolbar';
export { AlignmentPicker, ListPicker, ALIGNMENTS } from './pickers';
export { EditorToolPopover } from './EditorToolPopover';
export { toolPopoverPlacement, type ToolFrame, type ToolRect } from './toolPopoverPlacement';
