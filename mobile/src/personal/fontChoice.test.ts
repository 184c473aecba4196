import { describe, expect, it } from 'vitest';
import { DEFAULT_TYPOGRAPHY, type Typography, TypographyRollbackError } from '@/theme';
import { applyFontChoice } from './fontChoice';

// A theme whose font download waits for the signal, then fails as the theme does on a cancel.
function theme(onCancel: () => Error) {
  const applied: Typography[] = [];
  return {
    applied,
    typography: { ...DEFAULT_TYPOGRAPHY },
    setTypography: (next: Typography, signal?: AbortSignal) => new Promise<void>((resolve, reject) => {
      if (next.font === 'noto') {
        applied.push(next);
        resolve();
        return;
      }
      signal?.addEventListener('abort', () => reject(onCancel()));
    }),
  };
}

const abortError = () => Object.assign(new Error('aborted'), { name: 'AbortError' });

describe('font choice', () => {
  it('applies a font that needs no wait', async () => {
    const target = theme(abortError);
    expect(await applyFontChoice(target, 'noto', new AbortController().signal)).toBe('applied');
    expect(target.applied).toEqual([{ ...DEFAULT_TYPOGRAPHY, font: 'noto' }]);
  });

  it('choosing the current font does nothing', async () => {
    const target = theme(abortError);
    expect(await applyFontChoice(target, 'inter', new AbortController().signal)).toBe('unchanged');
    expect(target.applied).toEqual([]);
  });

  it('a cancelled download ends quietly', async () => {
    const controller = new AbortController();
    const pending = applyFontChoice(theme(abortError), 'ridi', controller.signal);
    controller.abort();
    expect(await pending).toBe('cancelled');
  });

  it('a cancel the theme could not roll back is an error', async () => {
    const controller = new AbortController();
    const pending = applyFontChoice(theme(() => new TypographyRollbackError(new Error('quota'))), 'suite', controller.signal);
    controller.abort();
    await expect(pending).rejects.toBeInstanceOf(TypographyRollbackError);
  });

  it('a failed download without a cancel is an error', async () => {
    const failing = { typography: { ...DEFAULT_TYPOGRAPHY }, setTypography: async () => { throw new Error('Font download failed'); } };
    await expect(applyFontChoice(failing, 'scdream', new AbortController().signal)).rejects.toThrow('Font download failed');
  });
});
