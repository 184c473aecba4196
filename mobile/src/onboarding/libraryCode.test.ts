// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { copyLibraryCode, libraryCodeSvg, saveLibraryCodeAsImage, saveLibraryCodeAsText, saveLibraryCodeFile } from './libraryCode';

beforeAll(async () => {
  const { i18n, baseI18nInitialization } = await import('@/i18n');
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
afterEach(() => {
  uninstallFakeShell();
  vi.restoreAllMocks();
});

const parseSvg = (text: string) => new DOMParser().parseFromString(text, 'image/svg+xml');
const decodeBase64 = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text), (character) => character.charCodeAt(0)));

describe('libraryCodeSvg', () => {
  it('draws the card, the translated title and "#" with the code', () => {
    expect(libraryCodeSvg('12345678')).toBe([
      '<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800" viewBox="0 0 1200 800">',
      '<rect x="0" y="0" width="1200" height="800" rx="64" ry="64" fill="#FBFAF9"/>',
      '<text x="600" y="280" text-anchor="middle" font-family="sans-serif" font-size="52" fill="#686663">My Tavrin library code</text>',
      '<text x="600" y="470" text-anchor="middle" font-family="monospace" font-weight="700" font-size="108" letter-spacing="20" fill="#171715">#12345678</text>',
      '</svg>',
    ].join('\n'));
  });

  it.each([
    ['<script>alert(1)</script>', '#scriptalert(1)/script'],
    ['1234"5678', '#12345678'],
    ["12'34&56", '#123456'],
    ['&lt;1&gt;', '#lt;1gt;'],
  ])('writes the code %j without the characters that could end its text: %s', (code, shown) => {
    const svg = libraryCodeSvg(code);
    const texts = [...parseSvg(svg).querySelectorAll('text')];
    expect(texts.map((text) => text.textContent)).toEqual(['My Tavrin library code', shown]);
    expect(svg).not.toMatch(/<script|"1234"|'34/);
  });

  it('escapes the title, so a translation with markup characters stays text', () => {
    const svg = libraryCodeSvg('12345678', 'Fish & <Chips> "library" code');
    expect(svg).toContain('>Fish &amp; &lt;Chips&gt; "library" code</text>');
    expect(parseSvg(svg).querySelector('text')?.textContent).toBe('Fish & <Chips> "library" code');
    expect(parseSvg(svg).querySelectorAll('text')).toHaveLength(2);
  });
});

describe('saving the library code', () => {
  it('inside the shell saves the text file through the save dialog: exactly the product name, "#" and the code, and an empty last line', async () => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: '/home/writer/tavrin-library-code.txt' }, 'plugin:fs|write_file': { result: null } } });

    expect(await saveLibraryCodeAsText('12345678')).toBe('saved');
    expect(shell.calls.map((call) => call.name)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file']);
    expect(shell.calls[0].args).toEqual({
      options: { title: 'Save “tavrin-library-code.txt”', defaultPath: 'tavrin-library-code.txt', filters: [{ name: 'tavrin-library-code.txt', extensions: ['txt'] }] },
    });
    expect(shell.calls[1].args.path).toBe('/home/writer/tavrin-library-code.txt');
    const written = decodeBase64(shell.calls[1].args.data as string);
    expect(written.split('\n')).toEqual(['Tavrin', '#12345678', '']);
  });

  it('inside the shell saves the image as SVG text, filtered to "svg"', async () => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: '/tmp/code.svg' }, 'plugin:fs|write_file': { result: null } } });
    expect(await saveLibraryCodeAsImage('87654321')).toBe('saved');
    expect((shell.calls[0].args.options as { filters: unknown }).filters).toEqual([{ name: 'tavrin-library-code.svg', extensions: ['svg'] }]);
    expect(decodeBase64(shell.calls[1].args.data as string)).toBe(libraryCodeSvg('87654321'));
  });

  it('writes nothing when the dialog is closed, and raises a failed write with the shell\'s text', async () => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: null } } });
    expect(await saveLibraryCodeFile('notes.v2.txt', 'text', 'text/plain')).toBe('cancelled');
    expect(shell.calls.map((call) => call.name)).toEqual(['plugin:dialog|save']);
    expect((shell.calls[0].args.options as { filters: { extensions: string[] }[] }).filters[0].extensions).toEqual(['txt']);

    shell.answer('plugin:dialog|save', { result: '/readonly/code.txt' });
    shell.answer('plugin:fs|write_file', { error: 'forbidden path: /readonly/code.txt' });
    await expect(saveLibraryCodeAsText('12345678')).rejects.toBe('forbidden path: /readonly/code.txt');
  });

  it('outside the shell hands the file to the browser\'s downloads and releases its address at once', async () => {
    const created: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      created.push(blob as Blob);
      return 'blob:tavrin/1';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const clicks: { download: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ download: this.download, href: this.getAttribute('href') ?? '' });
    });

    expect(await saveLibraryCodeAsText('12345678')).toBe('download-requested');
    expect(clicks).toEqual([{ download: 'tavrin-library-code.txt', href: 'blob:tavrin/1' }]);
    expect(created[0].type).toBe('text/plain');
    expect(await created[0].text()).toBe('Tavrin\n#12345678\n');
    expect(revoke).toHaveBeenCalledWith('blob:tavrin/1');
    expect(document.querySelectorAll('a')).toHaveLength(0);
  });
});

describe('copyLibraryCode', () => {
  it('puts "#" and the code on the clipboard, and fails when the page may not write it', async () => {
    const writeText = vi.fn(async (_text: string) => undefined);
    vi.spyOn(navigator, 'clipboard', 'get').mockReturnValue({ writeText } as unknown as Clipboard);
    await copyLibraryCode('12345678');
    expect(writeText).toHaveBeenCalledWith('#12345678');

    writeText.mockRejectedValueOnce(new DOMException('Write permission denied.', 'NotAllowedError'));
    await expect(copyLibraryCode('12345678')).rejects.toThrow('Write permission denied.');
  });
});
