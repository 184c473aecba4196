// @vitest-environment happy-dom
import { act } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';

import { baseI18nInitialization, i18n } from '@/i18n';
import { useTestRoot } from '@/testing/reactRoot';

import { DictationBar, dictationStatusKey } from './DictationBar';
import type { DictationState } from './WritingDictation';

const view = useTestRoot();
beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const state = (patch: Partial<DictationState>): DictationState => ({
  phase: 'idle', text: '', error: '', available: true, locales: ['en-US'], locale: 'en-US', ...patch,
});

describe('dictationStatusKey', () => {
  it.each([
    ['idle', '', null],
    ['listening', '', null],
    ['starting', '', 'starting'],
    ['finishing', '', 'finishing'],
    ['error', 'permission-denied', 'permissionDenied'],
    ['error', 'unsupported-locale', 'unsupportedLocale'],
    ['error', 'on-device-unavailable', 'unsupportedLocale'],
    ['error', 'unavailable', 'unavailable'],
    ['error', 'network', 'networkError'],
    ['error', 'audio', 'audioError'],
    ['error', 'document-changed', 'documentChanged'],
    ['error', 'busy', 'error'],
    ['error', 'recognition-failed', null],
    ['error', 'no-speech', null],
    ['error', 'timeout', null],
    ['error', 'cancelled', null],
  ] as const)('%s with %j shows %j', (phase, error, key) => {
    expect(dictationStatusKey({ phase, error })).toBe(key);
  });
});

describe('DictationBar', () => {
  const render = async (s: DictationState, settingsError = false) => {
    const handlers = { onCancel: vi.fn(), onCopy: vi.fn(), onSettings: vi.fn() };
    await act(async () => view.root.render(<DictationBar state={s} settingsError={settingsError} {...handlers} />));
    const buttons = [...view.host.querySelectorAll('button')];
    return { handlers, buttons, labels: buttons.map((b) => b.textContent), text: view.host.textContent ?? '' };
  };

  it('stays hidden while listening and for quiet errors', async () => {
    expect((await render(state({ phase: 'listening', text: 'hello' }))).text).toBe('');
    expect((await render(state({ phase: 'error', error: 'timeout', text: 'hello' }))).text).toBe('');
  });

  it('while finishing shows progress, the transcript and a disabled cancel', async () => {
    const { text, buttons, labels } = await render(state({ phase: 'finishing', text: 'go forward' }));
    expect(view.host.querySelector('[role="status"]')?.textContent).toBe('Saving recognized text');
    expect(text).toContain('go forward');
    expect(text).toContain('Auto · en-US');
    expect(labels).toEqual(['Cancel']);
    expect(buttons[0].disabled).toBe(true);
  });

  it('a refused permission offers the settings, and says so when they could not be opened', async () => {
    const { handlers, buttons, labels, text } = await render(state({ phase: 'error', error: 'permission-denied' }), true);
    expect(view.host.querySelector('[role="alert"]')?.textContent).toContain('Microphone or speech recognition access is denied.');
    expect(text).toContain('Could not open settings.');
    expect(labels).toEqual(['Open settings', 'Cancel']);
    await act(async () => buttons[0].click());
    expect(handlers.onSettings).toHaveBeenCalledOnce();
  });

  it('puts the error, the transcript and the note each on a line of its own, never running sentences together', async () => {
    await render(state({ phase: 'error', error: 'document-changed', text: 'keep me' }));
    const bar = view.host.querySelector('[data-testid="dictation-bar"]') as HTMLElement;
    const texts = [...bar.children].filter((child) => child.tagName !== 'DIV');
    expect(texts.map((child) => child.tagName)).toEqual(['P', 'P', 'P']);
    expect(bar.style.flexDirection).toBe('column');
  });

  it('an error with a transcript offers to copy it', async () => {
    const { handlers, buttons, labels } = await render(state({ phase: 'error', error: 'document-changed', text: 'keep me' }));
    expect(labels).toEqual(['Copy transcript', 'Cancel']);
    await act(async () => buttons[0].click());
    expect(handlers.onCopy).toHaveBeenCalledOnce();
    await act(async () => buttons[1].click());
    expect(handlers.onCancel).toHaveBeenCalledOnce();
  });
});
