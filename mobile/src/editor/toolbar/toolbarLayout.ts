/** The desktop row of writing tools, in order. */
export const DESKTOP_TOOLS = [
  'bold', 'italic', 'strike', 'heading', 'list', 'align', 'code', 'link', 'image', 'annotation', 'highlight', 'table', 'characters',
] as const;

/** One tool of the writing toolbar. */
export type WritingTool = (typeof DESKTOP_TOOLS)[number];

/** The two rows of a narrow window: the everyday marks first, the rest and the given actions below. */
export const MOBILE_TOOL_ROWS: readonly (readonly WritingTool[])[] = [
  ['bold', 'italic', 'strike', 'heading', 'list', 'annotation', 'highlight', 'characters'],
  ['image', 'code', 'link', 'align', 'table'],
];

/** Buttons across the first row of a narrow window. */
const MOBILE_ROW_SLOTS = 8;

/**
 * The width of a tool button on a narrow window: the first row's measured width (else the window's less 40)
 * shared by its eight buttons, never below 1 px.
 */
export function mobileToolWidth(rowWidth: number | null, windowWidth: number): number {
  const across = rowWidth !== null && rowWidth > 0 ? rowWidth : windowWidth - 40;
  return Math.max(1, across / MOBILE_ROW_SLOTS);
}
