/** The surface's embedded style sheet: block spacing, tables, code, quotes, lists, headings and the controls. */
export const SURFACE_STYLE = `
.tavrin-prose-surface .ProseMirror p { margin: 0 0 0.75em; }
.tavrin-prose-surface .ProseMirror > p:last-child { margin-bottom: 0; }
.tavrin-prose-surface .tavrin-preview-root p { margin: 0 0 0.75em; }
.tavrin-prose-surface [data-bookmarked="true"] { border-inline-start: 3px solid #c88c20; padding: 8px; }
.tavrin-prose-surface table { border-collapse: collapse; table-layout: fixed; width: 100%; }
.tavrin-prose-surface td, .tavrin-prose-surface th { border: 1px solid #999; padding: 6px; min-width: 40px; }
.tavrin-prose-surface .selectedCell { background: #b8d9ff66; }
.tavrin-prose-surface pre { white-space: pre-wrap; background: #8881; padding: 12px; }
.tavrin-prose-surface blockquote { border-left: 3px solid #999; padding-left: 16px; margin-left: 0; }
.tavrin-prose-surface ul { list-style: disc; padding-left: 1.8em; }
.tavrin-prose-surface ol { list-style: decimal; padding-left: 1.8em; }
.tavrin-prose-surface li[data-checked] { list-style: none; }
.tavrin-prose-surface li[data-checked]::before { content: "\\2610  "; margin-left: -1.5em; width: 1.5em; display: inline-block; }
.tavrin-prose-surface li[data-checked="true"]::before { content: "\\2611  "; }
.tavrin-prose-surface h1 { font-size: 2em; font-weight: 700; }
.tavrin-prose-surface h2 { font-size: 1.6em; font-weight: 700; }
.tavrin-prose-surface h3 { font-size: 1.35em; font-weight: 700; }
.tavrin-prose-surface h4 { font-size: 1.2em; font-weight: 700; }
.tavrin-prose-surface h5 { font-size: 1.1em; font-weight: 700; }
.tavrin-prose-surface h6 { font-size: 1em; font-weight: 700; }
.tavrin-prose-surface button, .tavrin-prose-surface input {
  font: inherit; color: inherit; border: 1px solid var(--prose-border, #8886); border-radius: 8px; background: var(--prose-fill, #8881);
}
.tavrin-prose-surface button { min-height: 30px; }
.tavrin-prose-surface :focus-visible { outline: 2px solid #7966ee; outline-offset: 2px; }
.tavrin-prose-surface .ProseMirror:focus-visible { outline: none; }
.tavrin-prose-surface .tavrin-tool-row { display: flex; flex-wrap: wrap; gap: 6px; padding: 8px 16px; overflow: auto; max-height: 45%; }
.tavrin-prose-surface .tavrin-tool { border: 1px solid #bbb; border-radius: 4px; background: #00000008; }
.tavrin-prose-surface.tavrin-external-toolbar .tavrin-tool-row { padding: 0; gap: 0; }
.tavrin-prose-surface.tavrin-external-toolbar .tavrin-tool { display: none; }
.tavrin-prose-surface.tavrin-external-toolbar .tavrin-more-toggle { display: none; }
.tavrin-prose-surface.tavrin-external-toolbar .tavrin-more-tools[data-open="true"] {
  position: absolute; left: 16px; right: 16px; top: 8px; max-height: 60%; overflow: auto; border: 1px solid #8886; border-radius: 12px; z-index: 5;
}
.tavrin-prose-surface.tavrin-external-toolbar .tavrin-save-status {
  position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap;
}
/* Above the inline display the page and the preview are laid out with. */
.tavrin-prose-surface .tavrin-prose-preview[hidden], .tavrin-prose-surface .tavrin-prose-content[hidden] { display: none !important; }
.tavrin-prose-surface { position: relative; }
.tavrin-prose-surface .tavrin-workspace-actions { display: flex; gap: 6px; padding: 0 16px 8px; }
.tavrin-prose-surface .tavrin-workspace-actions[hidden] { display: none; }
.tavrin-prose-surface .tavrin-workspace-panel {
  position: absolute; right: 12px; top: 8px; width: min(420px, calc(100% - 24px)); max-height: 75%; overflow: auto; padding: 16px;
  border: 1px solid var(--prose-border, #8886); border-radius: 12px; box-shadow: 0 8px 24px rgba(0, 0, 0, 0.18); z-index: 6;
  background: inherit; box-sizing: border-box;
}
.tavrin-prose-surface .tavrin-preview-root { max-width: var(--preview-width, none); margin: 0 auto; padding: 0 16px; box-sizing: border-box; }
`;
