// @vitest-environment happy-dom
import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization } from '@/i18n/i18n';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { useTestRoot } from '@/testing/reactRoot';
import { ExportDialog } from './ExportDialog';

const view = useTestRoot();

beforeAll(async () => {
  await baseI18nInitialization;
});

async function open(onExport: (format: string) => Promise<void>) {
  const closed: number[] = [];
  await act(async () => view.root.render(
    <OverlayProvider><ExportDialog visible onExport={onExport} onClose={() => closed.push(1)} /></OverlayProvider>,
  ));
  const button = (label: string) => [...document.querySelectorAll('button')].find((candidate) => candidate.textContent?.trim() === label);
  return { closed, button };
}

describe('the export dialog', () => {
  it('offers the three formats and closes once the export is done', async () => {
    const asked: string[] = [];
    const { closed, button } = await open(async (format) => {
      asked.push(format);
    });
    expect(['TXT', 'MARKDOWN', 'PDF'].map((label) => button(label) !== undefined)).toEqual([true, true, true]);
    await act(async () => button('PDF')!.click());
    expect(asked).toEqual(['pdf']);
    expect(closed).toEqual([1]);
  });

  it('stays open with the error when the export fails', async () => {
    const { closed, button } = await open(async () => {
      throw new Error('PDF emoji font unavailable');
    });
    await act(async () => button('TXT')!.click());
    expect(closed).toEqual([]);
    expect(document.querySelector('[role="alert"]')?.textContent).not.toBe('');
  });
});
