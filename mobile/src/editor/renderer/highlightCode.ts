import Prism from 'prismjs';
import 'prismjs/components/prism-clike';
import 'prismjs/components/prism-javascript';
import 'prismjs/components/prism-typescript';
import 'prismjs/components/prism-python';
import 'prismjs/components/prism-java';
import 'prismjs/components/prism-json';
import 'prismjs/components/prism-bash';
import 'prismjs/components/prism-sql';
import 'prismjs/components/prism-swift';
import 'prismjs/components/prism-kotlin';
import 'prismjs/components/prism-markup';
import 'prismjs/components/prism-css';
import { MarkdownCache } from './MarkdownCache';

/** A piece of code with the innermost token type that covers it. */
export interface CodeToken {
  text: string;
  kind?: string;
}

/** Longest code that is coloured, in characters. */
export const CODE_HIGHLIGHT_LIMIT = 20_000;

const aliases: Readonly<Record<string, string>> = {
  js: 'javascript', node: 'javascript', nodejs: 'javascript', 'node.js': 'javascript', ts: 'typescript', py: 'python',
  sh: 'bash', shell: 'bash', html: 'markup', xml: 'markup', kt: 'kotlin',
};
const coloured = new Set(['javascript', 'typescript', 'python', 'java', 'json', 'bash', 'sql', 'swift', 'kotlin', 'markup', 'css']);
const cache = new MarkdownCache<CodeToken[]>(100_000, 64);

function flatten(stream: string | Prism.Token | (string | Prism.Token)[], kind: string | undefined, out: CodeToken[]): void {
  if (typeof stream === 'string') {
    if (stream !== '') out.push(kind === undefined ? { text: stream } : { text: stream, kind });
  } else if (Array.isArray(stream)) {
    for (const part of stream) flatten(part, kind, out);
  } else {
    flatten(stream.content as string | Prism.Token | (string | Prism.Token)[], stream.type || kind, out);
  }
}

/** The language a fence's info string names, through the aliases, or "" when it is not one that is coloured. */
export function codeLanguage(info: string): string {
  const word = info.trim().split(/\s+/)[0]?.toLowerCase() ?? '';
  const language = aliases[word] ?? word;
  return coloured.has(language) ? language : '';
}

/** The code as coloured tokens; one plain token for an uncoloured language, long code or a tokeniser failure. */
export function highlightCode(text: string, info = ''): CodeToken[] {
  const language = codeLanguage(info);
  const grammar = language === '' ? undefined : Prism.languages[language];
  if (grammar === undefined || text.length > CODE_HIGHLIGHT_LIMIT) return [{ text }];
  return cache.get(`${language}\u0000${text}`, () => {
    try {
      const out: CodeToken[] = [];
      flatten(Prism.tokenize(text, grammar), undefined, out);
      return out;
    } catch {
      return [{ text }];
    }
  });
}

const colourTable: readonly [RegExp, string, string][] = [
  [/comment|prolog|doctype/, '#A1A1AA', '#62626B'],
  [/string|char|attr-value/, '#A8D5A2', '#276127'],
  [/keyword|boolean|atrule/, '#D6B5F5', '#7040A0'],
  [/number|constant/, '#F1BC8B', '#98501B'],
  [/function|class-name|tag|selector|property|attr-name/, '#9ACBF3', '#245E97'],
];

/** The colour of a token kind in the dark or light scheme, or undefined for the text colour. */
export function codeSpanColor(kind: string | undefined, dark: boolean): string | undefined {
  if (kind === undefined) return undefined;
  const row = colourTable.find(([pattern]) => pattern.test(kind));
  return row === undefined ? undefined : dark ? row[1] : row[2];
}
