// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it } from 'vitest';
import type { StringStore } from '@/storage/stringStore';
import { installAnalyticsService } from './analytics';
import { AnalyticsMonitor, setConsentDialogPresenter, type ConsentDialogRequest } from './AnalyticsMonitor';
import { AnalyticsService, type AnalyticsTransport } from './AnalyticsService';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const settle = () => act(async () => { await new Promise((resolve) => setTimeout(resolve, 0)); });

describe('AnalyticsMonitor', () => {
  it('asks once on the library, then tracks one view per screen name while granted', async () => {
    const items: Record<string, string> = {};
    const storage: StringStore = {
      get: async (key) => items[key] ?? null,
      set: async (key, value) => { items[key] = value; },
      remove: async (key) => { delete items[key]; },
    };
    const sent: string[] = [];
    const transport: AnalyticsTransport = { setEnabled() {}, reset() {}, send: (_name, params) => void sent.push(params.screen_name) };
    const service = new AnalyticsService({ storage, transport, available: true, userId: async () => undefined });
    installAnalyticsService(service);
    await service.initialize();

    const requests: ConsentDialogRequest[] = [];
    setConsentDialogPresenter((request) => requests.push(request));
    const router = createMemoryRouter([{ path: '*', element: <AnalyticsMonitor /> }], { initialEntries: ['/home'] });
    const root = createRoot(document.body.appendChild(document.createElement('div')));
    await act(async () => root.render(<RouterProvider router={router} />));
    expect(requests).toHaveLength(0);

    await act(async () => { await router.navigate('/library'); });
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ title: '사용 통계 공유', dismissible: false });
    expect(requests[0].actions.map((action) => [action.label, action.variant])).toEqual([['동의하지 않음', 'secondary'], ['허용', 'primary']]);

    await act(async () => requests[0].actions[1].onPress());
    await settle();
    expect(items['analytics.consent.v1']).toBe('granted');
    await act(async () => { await router.navigate('/library?x=1'); });
    await act(async () => { await router.navigate('/note/1/edit'); });
    await act(async () => { await router.navigate('/my'); });
    await settle();
    expect(sent).toEqual(['library', 'editor', 'my']);
    expect(requests).toHaveLength(1);

    await act(async () => root.unmount());
    setConsentDialogPresenter(null);
  });
});
