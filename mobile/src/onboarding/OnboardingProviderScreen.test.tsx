// @vitest-environment happy-dom
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import type { ImportProgress } from '@/sync/import';
import { useTestRoot } from '@/testing/reactRoot';
import { RecoveryProgress } from './OnboardingProviderScreen';

const view = useTestRoot();
beforeAll(() => baseI18nInitialization);

describe('a running recovery', () => {
  it.each<[string, ImportProgress | null, boolean, string]>([
    ['en', { phase: 'records' }, true, 'Reading your writing from the cloud…'],
    ['en', { phase: 'attachments', completed: 2, total: 5 }, false, 'Downloading images… 2 of 5 files'],
    ['ko', { phase: 'importing' }, true, '모두 합치는 중…'],
    ['en', null, false, 'Moving your library'],
  ])('shows the library transfer with the step it is at (%s, %j)', async (language, progress, overlay, text) => {
    await i18n.changeLanguage(language);
    await act(async () => view.root.render(<I18nextProvider i18n={i18n}><RecoveryProgress model={{ progress }} overlay={overlay} /></I18nextProvider>));
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(view.host.querySelector('[data-testid="library-transfer"]')?.textContent).toContain(text);
    if (progress !== null) expect(view.host.querySelector('[role="status"]')?.textContent).toBe(text);
  });
});
