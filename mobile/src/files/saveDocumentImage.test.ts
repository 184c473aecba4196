// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { bytesToBase64 } from './bytesToBase64';
import { saveDocumentImage } from './saveDocumentImage';

const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
const dataUrl = `data:image/png;base64,${bytesToBase64(png)}`;

afterEach(() => {
  uninstallFakeShell();
  vi.restoreAllMocks();
});

describe('saveDocumentImage', () => {
  it.each([['bytes', png], ['a data URL', dataUrl]])('writes %s through the shell\'s save dialog, and stops when the writer cancels', async (_form, image) => {
    const shell = installFakeShell({ answers: { 'plugin:dialog|save': { result: '/home/w/Harbour cast.png' }, 'plugin:fs|write_file': { result: null } } });
    expect(await saveDocumentImage(image, 'Harbour cast.png')).toBe('saved');
    expect(shell.calls.find((call) => call.name === 'plugin:fs|write_file')?.args).toEqual({ path: '/home/w/Harbour cast.png', data: bytesToBase64(png) });
    shell.answer('plugin:dialog|save', { result: null });
    expect(await saveDocumentImage(image, 'Harbour cast.png')).toBe('cancelled');
  });

  it.each([['bytes', png], ['a data URL', dataUrl]])('outside the shell starts a download of %s and says only that it asked for one', async (_form, image) => {
    const clicked: { name: string; type: string; size: number }[] = [];
    const created = vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      clicked.push({ name: '', type: (blob as Blob).type, size: (blob as Blob).size });
      return 'blob:poster';
    });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked[clicked.length - 1].name = this.download;
    });
    expect(await saveDocumentImage(image, 'Years.png')).toBe('download-requested');
    expect(created).toHaveBeenCalledTimes(1);
    expect(clicked).toEqual([{ name: 'Years.png', type: 'image/png', size: png.length }]);
  });
});
