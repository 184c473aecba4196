import { describe, expect, it } from 'vitest';
import { serializeDiary } from '@/formats/diary';
import { i18n } from '@/i18n/i18n';
import { sanitizeFilename } from './filenames';
import { documentPreviewText, markdownToPlainText } from './plainText';
import { renderMarkdown, renderTxt } from './renderers';
import { safeMarkdownUrl, sanitizeExportMarkdown, sanitizeMarkdown } from './sanitize';

describe('sanitising', () => {
  it.each([
    [' https://a.example/x ', 'https://a.example/x'],
    ['MAILTO:someone@example.com', 'MAILTO:someone@example.com'],
    ['#anchor', '#anchor'],
    ['javascript:alert(1)', undefined],
    ['data:text/html,x', undefined],
    ['relative/path', undefined],
  ])('url %j', (url, safe) => {
    expect(safeMarkdownUrl(url)).toBe(safe);
  });

  it('removes dangerous elements with their content and other tags, never plain text between brackets', () => {
    expect(sanitizeMarkdown('a<script>alert(1)</script>b <SVG><circle/></svg>c <b>bold</b> <!-- note --> 1 < 2 > 0')).toBe(
      'ab c bold  1 < 2 > 0',
    );
  });

  it('drops unsafe link targets, trims kept ones, and leaves fenced code alone', () => {
    const text = '[ok]( https://a.example ) ![img](javascript:x) [bad](vbscript:y)\n\n```html\n<b>[x](javascript:z)</b>\n```\n<i>after</i>';
    expect(sanitizeMarkdown(text)).toBe('[ok](https://a.example) [img] [bad]\n\n```html\n<b>[x](javascript:z)</b>\n```\nafter');
  });

  it('replaces web images in the Markdown export and keeps table comments', () => {
    const body = '![](https://x.example/a.png) ![Cat](http://x.example/c.png) ![mine](attachment:abc)\n\n<!-- tavrin:table merges=0,0,1,2,0 -->\n| a |  |\n| --- | --- |';
    expect(sanitizeExportMarkdown(body)).toBe(
      '[External image omitted] [External image omitted: Cat] ![mine](attachment:abc)\n\n<!-- tavrin:table merges=0,0,1,2,0 -->\n| a |  |\n| --- | --- |',
    );
  });
});

describe('plain text', () => {
  it('joins blocks as lines and paragraphs, tables with spaces, without comments or attached images', () => {
    const body = [
      '<!-- tavrin:block color=red -->',
      '# Title',
      '',
      'Some *em* and `code`\\',
      'next ==highlight== ![alt](https://x.example/a.png)![](attachment:abc)',
      '',
      '* [x] task',
      '* item',
      '',
      '```',
      'code line',
      '```',
      '',
      '| a | b |',
      '| --- | --- |',
      '| c | d |',
    ].join('\n');
    expect(markdownToPlainText(body)).toBe('Title\nSome em and code\nnext highlight alt\n\n☑ task\n\nitem\n\ncode line\na b \nc d');
  });

  it('reads diary bodies as Markdown and previews without annotations', () => {
    expect(markdownToPlainText(serializeDiary({ entries: [{ date: '2026-02-01', text: 'Dear *diary*' }] }))).toBe('2026-02-01\nDear diary');
    expect(documentPreviewText('First  line[^a]\n\nsecond\n\n[^a]: a note')).toBe('First line second');
  });
});

describe('export renderers and file names', () => {
  const items = [
    { title: '제목', body: '**Bold** text' },
    { title: '', body: '<b>x</b>![](https://x.example/p.png)' },
  ];

  it('renders text with underlined titles and Markdown with rules between documents', () => {
    expect(renderTxt(items)).toBe('제목\n==\n\nBold text\n\n\n\n=\n\nx');
    expect(renderMarkdown(items)).toBe('# 제목\n\n**Bold** text\n\n---\n\n# \n\nx[External image omitted]');
  });

  it.each([
    ['a/b:c', 'a b c'],
    ['  Report "final"?.  ', 'Report final'],
    ['...', 'Fallback'],
    ['Cafe\u0301', 'Café'],
    ['tab\there\u0007', 'tab here'],
    [`${'가'.repeat(119)}😀`, '가'.repeat(119)],
  ])('file name %j', (name, expected) => {
    expect(sanitizeFilename(name, 'Fallback')).toBe(expected);
  });

  it('falls back to the translated default name', async () => {
    expect(sanitizeFilename('///')).toBe('Tavrin 문서');
    await i18n.changeLanguage('en');
    try {
      expect(sanitizeFilename('///')).toBe('Tavrin Documents');
    } finally {
      await i18n.changeLanguage('ko');
    }
  });
});
