import markdownIt from 'markdown-it';
import { parseBlockDecoration } from '@/editor/markdown/blockComments';
import { writingMarkdownExtensions } from '@/editor/markdown/dialect';

const renderer = writingMarkdownExtensions(markdownIt('default', { html: false, linkify: false, breaks: true }));
renderer.renderer.rules.image = (tokens, index) => renderer.utils.escapeHtml(tokens[index].content);
renderer.renderer.rules.link_open = () => '<span>';
renderer.renderer.rules.link_close = () => '</span>';
const textRule = renderer.renderer.rules.text;
renderer.renderer.rules.text = (tokens, index, options, env, self) => {
  const html = textRule ? textRule(tokens, index, options, env, self) : renderer.utils.escapeHtml(tokens[index].content);
  return html.replace(/(?<![A-Za-z0-9])[0-9]{1,2}(?![A-Za-z0-9])/g, '<span class="tcy">$&</span>');
};

const escapeAttribute = (text: string) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** The label of the vertical preview. */
export const VERTICAL_PREVIEW_LABEL = '縦書きプレビュー';

/** The style sheet of the vertical preview. */
export function verticalPreviewStyle({ color, background, fontSize, lineHeight }: { color: string; background: string; fontSize: number; lineHeight: number }): string {
  return `html,body{margin:0;width:100%;height:100%;background:${background};color:${color}}body{overflow:hidden}
main{box-sizing:border-box;width:100%;height:100%;padding:24px;overflow-x:auto;overflow-y:hidden;writing-mode:vertical-rl;text-orientation:upright;font-family:'Hiragino Mincho ProN','Yu Mincho','Noto Serif CJK JP',serif;font-size:${fontSize}px;line-height:${lineHeight / fontSize};line-break:strict;overflow-wrap:anywhere}
section,p,h1,h2,h3,h4,h5,h6{margin:0 0 0 1em}p{white-space:pre-wrap}blockquote{margin:0 0 0 1em;padding:0 1em;border-inline-start:2px solid ${color}}
pre,table{max-inline-size:100%;overflow:auto}code{white-space:pre-wrap}rt{font-size:50%}a{color:inherit}.tcy{text-combine-upright:all}`;
}

/** The sections of the preview: each block's decoration-free text as HTML, raw HTML and links off. */
export function verticalPreviewSections(blocks: readonly { id: string; text: string }[]): string {
  return blocks.map((block) => `<section id="${escapeAttribute(block.id)}">${renderer.render(parseBlockDecoration(block.text).content)}</section>`).join('');
}

/** A whole page of the vertical preview, without any script. */
export function verticalPreviewHtml({ blocks, color, background, fontSize, lineHeight }: {
  blocks: readonly { id: string; text: string }[];
  color: string;
  background: string;
  fontSize: number;
  lineHeight: number;
}): string {
  return `<!doctype html><html lang="ja"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">`
    + `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'nonce-tavrin-preview'; img-src 'none'">`
    + `<style>${verticalPreviewStyle({ color, background, fontSize, lineHeight })}</style></head>`
    + `<body><main aria-label="${VERTICAL_PREVIEW_LABEL}">${verticalPreviewSections(blocks)}</main></body></html>`;
}
