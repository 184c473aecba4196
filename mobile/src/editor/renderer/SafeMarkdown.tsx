import { memo, useContext, useMemo, useRef, type CSSProperties, type ReactNode } from 'react';
import type { Token } from 'markdown-it';
import { parseDocumentAnnotations, renderAnnotationReferences, type DocumentAnnotation } from '@/editor/markdown/annotations';
import { parseBlockDecoration } from '@/editor/markdown/blockComments';
import { writingMarkdownExtensions } from '@/editor/markdown/dialect';
import { highlightBackground } from '@/editor/markdown/highlightColors';
import { sanitizeMarkdown } from '@/editor/markdown/sanitize';
import { parseMarkdownTable, tableCellAlignment } from '@/editor/markdown/tables';
import { AppText } from '@/kit/AppText';
import { useSchemeName, useThemeColors } from '@/kit/useThemeColors';
import { UIFontContext } from '@/theme/ThemeContext';
import markdownIt from 'markdown-it';
import { CharacterDialogues } from './CharacterDialogues';
import { useCharacterDialogueLines } from './characters';
import { MarkdownCache } from './MarkdownCache';
import { MarkdownCodeBlock } from './MarkdownCodeBlock';
import { BlockLinkPreviews } from './linkPreviewScope';
import { isPlainReadingText } from './plainText';
import { ReadingImage } from './ReadingImage';
import { ReadingLink } from './ReadingLink';
import { resolveReadingPresentation, useReadingAppearance } from './readingAppearance';
import { HighlightedText } from './search';
import { TableSurface } from './TableSurface';
import { fallbackFonts, optionalFontStack } from '@/theme/fontStacks';

/** Font size, line height and alignment a table cell imposes on its text. */
export interface CellStyle {
  fontSize: number;
  lineHeight: number;
  textAlign: CSSProperties['textAlign'];
}

/** Props of `SafeMarkdown`. */
export interface SafeMarkdownProps {
  children: string;
  allowDialogue?: boolean;
  reading?: boolean;
  dialogue?: boolean;
  search?: string;
  caseSensitive?: boolean;
  textColor?: string;
  annotations?: readonly DocumentAnnotation[];
  compact?: boolean;
  cellStyle?: CellStyle;
  onAnnotationPress?(id: string): void;
}

// Parsed trees of every block, shared: CommonMark with tables and strike-through, no raw HTML or bare links,
// typographic replacements on, and the dialect's rules.
const parser = writingMarkdownExtensions(markdownIt('default', { html: false, linkify: false, typographer: true }));
const trees = new MarkdownCache<Token[]>();

const singleItem = /^( *)(?:\d+[.)]|[-+*]) [^\n]*\n*$/;

interface RenderContext {
  font: { fontFamily?: string; headingFontFamily?: string; fontSize: number; lineHeight: number; letterSpacing: number };
  dialogueStyle?: CSSProperties;
  textColor?: string;
  textAlign?: CSSProperties['textAlign'];
  compact: boolean;
  search: string;
  caseSensitive: boolean;
  singleItemMarker: boolean;
  colors: ReturnType<typeof useThemeColors>;
  dark: boolean;
  onAnnotationPress?(id: string): void;
}

/** The index of the token closing the one opened at `open`. */
function closing(tokens: readonly Token[], open: number): number {
  let depth = 0;
  for (let i = open; i < tokens.length; i++) {
    depth += tokens[i].nesting;
    if (depth === 0) return i;
  }
  return tokens.length - 1;
}

function Image({ token }: { token: Token }) {
  const src = String(token.attrGet('src') ?? '').trim();
  const alt = token.content;
  const title = token.attrGet('title')?.toString();
  return <ReadingImage src={src} alt={alt} title={title} />;
}

function renderInline(tokens: readonly Token[], context: RenderContext, key: string): ReactNode[] {
  const out: ReactNode[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const k = `${key}.${i}`;
    if (token.nesting === 1) {
      const end = closing(tokens, i);
      const inner = renderInline(tokens.slice(i + 1, end), context, k);
      out.push(inlineElement(token, inner, context, k));
      i = end;
      continue;
    }
    switch (token.type) {
      case 'text':
        out.push(context.search === '' ? token.content : <HighlightedText key={k} text={token.content} query={context.search} caseSensitive={context.caseSensitive} />);
        break;
      case 'softbreak':
      case 'hardbreak':
        out.push('\n');
        break;
      case 'code_inline':
        out.push(<code key={k} style={{ background: context.colors.surfaceContainerHigh, fontFamily: fallbackFonts('mono'), borderRadius: 4, padding: '0 2px' }}>{token.content}</code>);
        break;
      case 'image':
        out.push(<Image key={k} token={token} />);
        break;
      default:
        break;
    }
  }
  return out;
}

function inlineElement(token: Token, inner: ReactNode[], context: RenderContext, key: string): ReactNode {
  switch (token.type) {
    case 'strong_open':
      return <strong key={key} style={{ fontFamily: optionalFontStack(context.font.headingFontFamily) }}>{inner}</strong>;
    case 'em_open':
      return <em key={key}>{inner}</em>;
    case 's_open':
      return <s key={key}>{inner}</s>;
    case 'text_color_open': {
      const color = String((token.meta as { color?: string } | null)?.color ?? '');
      return <span key={key} style={/^#[0-9a-f]{6}$/i.test(color) ? { color } : undefined}>{inner}</span>;
    }
    case 'highlight_open': {
      const color = String((token.meta as { color?: string } | null)?.color ?? '') || 'yellow';
      return <mark key={key} style={{ background: highlightBackground(color, context.dark), color: 'inherit' }}>{inner}</mark>;
    }
    case 'link_open':
      return <ReadingLink key={key} href={String(token.attrGet('href') ?? '')} onAnnotationPress={context.onAnnotationPress}>{inner}</ReadingLink>;
    default:
      return <span key={key}>{inner}</span>;
  }
}

function textStyle(context: RenderContext, heading: boolean): CSSProperties {
  const { font } = context;
  return {
    display: 'block', whiteSpace: 'pre-wrap', userSelect: 'text', margin: 0,
    fontFamily: optionalFontStack(heading ? font.headingFontFamily : font.fontFamily),
    fontSize: heading ? font.fontSize + 6 : font.fontSize,
    lineHeight: `${heading ? font.lineHeight + 6 : font.lineHeight}px`,
    letterSpacing: font.letterSpacing || undefined,
    color: context.textColor ?? context.colors.onSurface,
    textAlign: context.textAlign,
    ...(heading ? {} : context.dialogueStyle),
  };
}

interface ListState {
  ordered: boolean;
  start: number;
  depth: number;
}

function renderBlocks(tokens: readonly Token[], context: RenderContext, key: string, heading = false, list?: ListState, orderedDepth = 0): ReactNode[] {
  const out: ReactNode[] = [];
  let item = 0;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const k = `${key}.${i}`;
    if (token.type === 'inline') {
      out.push(<AppText key={k} fontRole={heading ? 'heading' : 'document'} style={textStyle(context, heading)}>{renderInline(token.children ?? [], context, k)}</AppText>);
      continue;
    }
    if (token.type === 'fence' || token.type === 'code_block') {
      out.push(<MarkdownCodeBlock key={k} content={token.content} language={token.type === 'fence' ? token.info : undefined} />);
      continue;
    }
    if (token.type === 'hr') {
      out.push(<div key={k} role="separator" style={{ margin: '20px 0', borderBottom: `1px solid ${context.colors.outlineVariant}` }} />);
      continue;
    }
    if (token.nesting !== 1) continue;
    const end = closing(tokens, i);
    const inner = tokens.slice(i + 1, end);
    i = end;
    out.push(blockElement(token, inner, context, k, heading, list, orderedDepth, item));
    if (token.type === 'list_item_open') item += 1;
  }
  return out;
}

function blockElement(token: Token, inner: Token[], context: RenderContext, key: string, heading: boolean, list: ListState | undefined, orderedDepth: number, item: number): ReactNode {
  const { colors, compact } = context;
  switch (token.type) {
    case 'paragraph_open':
      return <div key={key} style={{ marginBottom: compact || (list !== undefined && context.compact) ? 0 : list !== undefined ? 4 : 20 }}>{renderBlocks(inner, context, key, heading, list, orderedDepth)}</div>;
    case 'heading_open': {
      const level = Number(token.tag.slice(1));
      const margins = level === 1 ? { marginBottom: 16, marginTop: 12 } : level === 2 ? { marginBottom: 12, marginTop: 12 } : level === 3 ? { marginBottom: 12, marginTop: 8 } : {};
      return <div key={key} role="heading" aria-level={level} style={margins}>{renderBlocks(inner, context, key, true)}</div>;
    }
    case 'blockquote_open':
      return (
        <blockquote key={key} style={{ margin: '0 0 20px', borderTopRightRadius: 12, borderBottomRightRadius: 12, borderLeft: `2px solid ${colors.outline}`,
          background: colors.surfaceContainerLow, padding: '16px 16px 0' }}>{renderBlocks(inner, context, key, heading, list, orderedDepth)}</blockquote>
      );
    case 'bullet_list_open':
    case 'ordered_list_open': {
      const ordered = token.type === 'ordered_list_open';
      const state = { ordered, start: Number(token.attrGet('start') ?? 1), depth: (list?.depth ?? 0) + 1 };
      return <div key={key} role="list" style={{ marginBottom: 12 }}>{renderBlocks(inner, context, key, heading, state, orderedDepth + (ordered ? 1 : 0))}</div>;
    }
    case 'list_item_open': {
      const task = (token.meta as { task?: string } | null)?.task !== undefined;
      let marker = '•';
      if (list?.ordered) {
        marker = context.singleItemMarker && /^\d/.test(token.info) ? `${token.info}${token.markup}` : `${list.start + item}${orderedDepth > 1 ? ')' : '.'}`;
      }
      return (
        <div key={key} role="listitem" style={{ display: 'flex', gap: 12, paddingLeft: 8 }}>
          {task ? null : <AppText fontRole="document" aria-hidden style={{ ...textStyle(context, false), flex: 'none' }}>{marker}</AppText>}
          <div style={{ flex: 1, minWidth: 0 }}>{renderBlocks(inner, context, key, heading, list, orderedDepth)}</div>
        </div>
      );
    }
    case 'table_open':
      return <SimpleTable key={key} tokens={inner} context={context} />;
    default:
      return <div key={key}>{renderBlocks(inner, context, key, heading, list, orderedDepth)}</div>;
  }
}

// A table the parser reads but the dialect's table reader does not (another block around it) renders as a plain grid.
function SimpleTable({ tokens, context }: { tokens: Token[]; context: RenderContext }) {
  const rows: Token[][] = [];
  for (const token of tokens) {
    if (token.type === 'tr_open') rows.push([]);
    if (token.type === 'inline') rows.at(-1)?.push(token);
  }
  const border = `1px solid ${context.colors.outline}55`;
  return (
    <table style={{ width: '100%', borderCollapse: 'collapse', margin: '8px 0', border }}>
      <tbody>
        {rows.map((cells, row) => (
          <tr key={row}>{cells.map((cell, column) => (
            <td key={column} style={{ border, padding: '4px 10px' }}>
              <AppText fontRole="document" style={textStyle(context, false)}>{renderInline(cell.children ?? [], context, `${row}.${column}`)}</AppText>
            </td>
          ))}</tr>
        ))}
      </tbody>
    </table>
  );
}

const sameAnnotations = (a?: readonly DocumentAnnotation[], b?: readonly DocumentAnnotation[]) => a === b || ((a?.length ?? 0) === 0 && (b?.length ?? 0) === 0);
const sameCellStyle = (a?: CellStyle, b?: CellStyle) =>
  a === b || (a !== undefined && b !== undefined && a.fontSize === b.fontSize && a.lineHeight === b.lineHeight && a.textAlign === b.textAlign);

/** Whether two prop sets render alike: annotations and cell styles by value, functions never, the rest by identity. */
export function sameMarkdownProps(a: SafeMarkdownProps, b: SafeMarkdownProps): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]) as Set<keyof SafeMarkdownProps>;
  for (const name of keys) {
    if (name === 'annotations') {
      if (!sameAnnotations(a.annotations, b.annotations)) return false;
    } else if (name === 'cellStyle') {
      if (!sameCellStyle(a.cellStyle, b.cellStyle)) return false;
    } else if (typeof a[name] === 'function' && typeof b[name] === 'function') {
      continue;
    } else if (a[name] !== b[name]) {
      return false;
    }
  }
  return true;
}

/**
 * One stable function per function prop that calls the latest one, and the same object while nothing else
 * changed, so new handler functions alone never render a block again.
 */
export function useStableCallbacks<T extends object>(props: T): T {
  const latest = useRef(props);
  latest.current = props;
  const stable = useRef(new Map<string, (...args: unknown[]) => unknown>());
  const previous = useRef<T | null>(null);
  const next = { ...props } as Record<string, unknown>;
  for (const [name, value] of Object.entries(props)) {
    if (typeof value !== 'function') continue;
    let wrapper = stable.current.get(name);
    if (wrapper === undefined) {
      wrapper = (...args: unknown[]) => (latest.current as Record<string, (...inner: unknown[]) => unknown>)[name]?.(...args);
      stable.current.set(name, wrapper);
    }
    next[name] = wrapper;
  }
  const prior = previous.current as Record<string, unknown> | null;
  if (prior !== null && Object.keys(prior).length === Object.keys(next).length && Object.keys(next).every((name) => prior[name] === next[name])) {
    return previous.current as T;
  }
  previous.current = next as T;
  return next as T;
}

function SafeMarkdownBody(props: SafeMarkdownProps) {
  const { children: text, allowDialogue = true, reading = false, dialogue = false, search = '', caseSensitive = false, textColor, compact = false, cellStyle, onAnnotationPress } = props;
  const colors = useThemeColors();
  const dark = useSchemeName() === 'dark';
  const typography = useContext(UIFontContext);
  const { appearance } = useReadingAppearance();
  const { content, decoration } = useMemo(() => parseBlockDecoration(text), [text]);
  const annotations = useMemo(() => props.annotations ?? parseDocumentAnnotations(text), [props.annotations, text]);
  const single = singleItem.exec(content);
  const indent = single?.[1].length ?? 0;
  const body = indent > 0 ? content.slice(indent) : content;
  const source = useMemo(() => sanitizeMarkdown(renderAnnotationReferences(body, annotations)), [body, annotations]);
  const plain = isPlainReadingText(source);
  const table = useMemo(() => parseMarkdownTable(content), [content]);
  // Blank lines that end a block are the space between blocks, not empty dialogue lines.
  const lines = useCharacterDialogueLines(content.replace(/\n+$/, ''), allowDialogue && table === undefined);
  const presentation = reading ? resolveReadingPresentation(typography, appearance, colors.primary) : undefined;
  const font = presentation ?? { ...typography, letterSpacing: 0 };
  const context: RenderContext = {
    font: cellStyle !== undefined ? { ...font, fontSize: cellStyle.fontSize, lineHeight: cellStyle.lineHeight } : font,
    dialogueStyle: reading && dialogue ? presentation?.dialogueStyle : undefined,
    textColor, textAlign: cellStyle?.textAlign ?? decoration.alignment ?? 'left', compact, search, caseSensitive,
    singleItemMarker: single !== null, colors, dark, onAnnotationPress,
  };
  if (lines !== undefined) {
    return (
      <CharacterDialogues lines={lines} renderText={(line, character) => (
        <SafeMarkdown allowDialogue={false} compact dialogue={character !== undefined} reading={reading} search={search} caseSensitive={caseSensitive}
          annotations={annotations} textColor={textColor} cellStyle={cellStyle} onAnnotationPress={onAnnotationPress}>{line}</SafeMarkdown>
      )} />
    );
  }
  if (table !== undefined) {
    return (
      <TableSurface table={table} renderCell={(cell, row, column, info) => (
        <SafeMarkdown compact reading={reading} search={search} caseSensitive={caseSensitive} annotations={annotations} textColor={textColor}
          cellStyle={{ fontSize: info.fontSize, lineHeight: info.lineHeight, textAlign: tableCellAlignment(table, row, column) }}
          onAnnotationPress={onAnnotationPress}>{cell}</SafeMarkdown>
      )} />
    );
  }
  if (plain) {
    return (
      <AppText fontRole="document" style={{ ...textStyle(context, false), marginBottom: compact ? 0 : 20 }}>
        <HighlightedText text={source.trimEnd()} query={search} caseSensitive={caseSensitive} />
      </AppText>
    );
  }
  const tokens = trees.get(source, () => parser.parse(source, {}));
  return (
    <div style={{ marginLeft: indent * 5 }}>
      {renderBlocks(tokens, context, 'b')}
      <BlockLinkPreviews source={source} />
    </div>
  );
}

const MemoBody = memo(SafeMarkdownBody, sameMarkdownProps);

/** One block of a document body rendered read-only: dialogue lines, a table, plain text or the parsed Markdown. */
export function SafeMarkdown(props: SafeMarkdownProps) {
  return <MemoBody {...useStableCallbacks(props)} />;
}
