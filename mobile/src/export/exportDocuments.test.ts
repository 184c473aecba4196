import fc from 'fast-check';
import { unzipSync, strFromU8 } from 'fflate';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { renderMarkdown } from '@/editor/markdown';
import { DIARY_MARKER, SCHEDULER_MARKER } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { exportDocuments, type ExportRenderers } from './exportDocuments';
import { renderMarkdownZip } from './exportRenderers';

const decode = (text: string) => Buffer.from(text, 'base64').toString('utf8');
const noRenderers = async (): Promise<ExportRenderers> => {
  throw new Error('not loaded for text');
};

const scheduler = `${SCHEDULER_MARKER}\n\n## 2026-03-01\n- [ ] Call the editor <!-- tavrin:task {"id":"t1"} -->`;
const diary = `${DIARY_MARKER}\n${JSON.stringify({ version: 1, entries: [{ date: '2026-03-02', text: 'Rain all day.' }] })}`;

beforeAll(async () => {
  await baseI18nInitialization;
});

afterEach(() => uninstallFakeShell());

describe('exportDocuments', () => {
  it('saves text through the shell\'s save dialog: task lists and diaries as readable text', async () => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: '/home/writer/Plans.txt' }, 'plugin:fs|write_file': { result: null } } });
    const result = await exportDocuments('txt', [{ title: 'Plans', body: scheduler }, { title: 'Diary', body: diary }], 'Plans: spring', noRenderers);
    expect(result).toBe('saved');
    expect(shell.calls[0].args).toEqual({ options: { title: '“Plans spring.txt” 저장', defaultPath: 'Plans spring.txt', filters: [{ name: 'Plans spring.txt', extensions: ['txt'] }] } });
    const written = decode(shell.calls[1].args.data as string);
    expect(written).toContain('Call the editor');
    expect(written).not.toContain('tavrin:');
    expect(written).toContain('2026-03-02');
    expect(written).toContain('Rain all day.');
    expect(written).not.toContain('"entries"');
  });

  it('writes nothing when the writer cancels the dialog', async () => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: null } } });
    expect(await exportDocuments('txt', [{ title: 'A', body: 'b' }], 'A', noRenderers)).toBe('cancelled');
    expect(shell.calls.map((call) => call.name)).toEqual(['plugin:dialog|save']);
  });

  it('raises a failed write, so the writer is not told it was saved', async () => {
    installFakeShell({ answers: { 'plugin:dialog|save': { result: '/x.txt' }, 'plugin:fs|write_file': { error: 'forbidden path: /x.txt' } } });
    await expect(exportDocuments('txt', [{ title: 'A', body: 'b' }], 'A', noRenderers)).rejects.toThrow('forbidden path');
  });

  it('fetches the text font for a PDF and hands the renderer the other fonts to fetch when it needs them', async () => {
    installFakeShell({ answers: { 'plugin:dialog|save': { result: null } } });
    const seen: unknown[] = [];
    const renderers = async (): Promise<ExportRenderers> => ({
      renderMarkdownZip: async () => new Uint8Array(),
      renderPdf: async (documents, text, extra) => {
        seen.push(documents, text, await extra?.emoji?.(), await extra?.fallback?.());
        return new Uint8Array([1]);
      },
    });
    const fonts = { text: async () => new Uint8Array([7]), emoji: async () => new Uint8Array([8]), fallback: async () => new Uint8Array([9]) };
    await exportDocuments('pdf', [{ title: 'Plans', body: scheduler }], 'Plans', renderers, fonts);
    expect(seen).toEqual([
      [{ title: 'Plans', body: expect.not.stringContaining(SCHEDULER_MARKER) }], new Uint8Array([7]), new Uint8Array([8]), new Uint8Array([9]),
    ]);
  });
});

describe('renderMarkdownZip', () => {
  const documents = fc.array(fc.record({ title: fc.string(), body: fc.string({ unit: 'grapheme' }) }), { maxLength: 5 });

  it('holds one Markdown file that reads back as the documents\' Markdown', async () => {
    await fc.assert(fc.asyncProperty(documents, async (docs) => {
      const entries = unzipSync(await renderMarkdownZip(docs));
      expect(Object.keys(entries)).toEqual([i18n.t('appMessages.message311')]);
      expect(strFromU8(Object.values(entries)[0])).toBe(renderMarkdown(docs));
    }), { numRuns: 50 });
  });
});
