// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AIUsageRecord } from '@/ai/server';
import { i18n } from '@/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { MyAIUsageCard } from './MyAIUsageCard';

const server = vi.hoisted(() => ({
  usage: null as unknown,
  connections: { enabled: false, data: [] as unknown[] },
  saved: [] as unknown[],
}));
vi.mock('@/ai/server', () => ({
  getAIUsage: async () => ({ data: server.usage }),
  getPersonalAIConnections: async () => server.connections,
  savePersonalAIConnection: async (input: unknown) => {
    server.saved.push(input);
    return server.connections;
  },
  deletePersonalAIConnection: async () => server.connections,
}));

const view = useTestRoot();
const usage = (fields: Partial<AIUsageRecord>): AIUsageRecord => ({
  requestCount: 3, requestLimit: 10, consumedTokens: 100, tokenLimit: 1000, reservedTokens: 0,
  resetsAt: '2026-12-24T00:00:00.000Z', limitPeriod: 'week', unlimited: false, ...fields,
});

async function render() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => view.root.render(
    <I18nextProvider i18n={i18n}><QueryClientProvider client={client}><MyAIUsageCard /></QueryClientProvider></I18nextProvider>,
  ));
  await vi.waitFor(() => expect(view.host.textContent).not.toContain('Loading usage'));
  const bars = [...view.host.querySelectorAll('[role="progressbar"]')].map((bar) => [
    bar.getAttribute('aria-label'), bar.getAttribute('data-fraction'), bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuetext'),
  ]);
  return { text: view.host.textContent ?? '', bars };
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  server.connections = { enabled: false, data: [] };
  server.saved = [];
});

describe('the AI usage card', () => {
  it('shows 12 of 10 requests as none left with a full, clamped bar', async () => {
    server.usage = usage({ requestCount: 12, requestLimit: 10 });
    const { text, bars } = await render();
    expect(text).toContain('0 requests left');
    expect(text).toContain('12 / 10');
    expect(bars[0]).toEqual(['AI requests', '1', '10', '12 / 10']);
  });

  it('shows ∞ as the figure and both limits of an unlimited allowance, without bars', async () => {
    server.usage = usage({ unlimited: true, requestCount: 4, consumedTokens: 2000 });
    const { text, bars } = await render();
    expect(text).toContain('∞4 / ∞');
    expect(text).toContain('Token usage 2,000 / ∞');
    expect(bars).toEqual([]);
  });

  it('counts reserved tokens in the token bar and names them only when there are some', async () => {
    server.usage = usage({ consumedTokens: 300, reservedTokens: 200, limitPeriod: 'day' });
    const withReserved = await render();
    expect(withReserved.text).toContain('Today · Included with Tavrin');
    expect(withReserved.text).toContain('200 tokens reserved for ongoing requests');
    expect(withReserved.bars[1]).toEqual(['Token usage', '0.5', '500', '500 / 1,000']);
  });

  it('shows no reserved line without reserved tokens', async () => {
    server.usage = usage({ reservedTokens: 0 });
    expect((await render()).text).not.toContain('reserved');
  });

  it('leaves the personal connections out where personal AI is off', async () => {
    server.usage = usage({});
    await render();
    expect(view.host.querySelector('[data-testid="personal-ai"]')).toBeNull();
  });

  it('keeps saving disabled for a 9-character key and stores an empty label as the provider name', async () => {
    server.usage = usage({});
    server.connections = { enabled: true, data: [] };
    await render();
    const connect = [...view.host.querySelectorAll('button')].find((button) => button.textContent === 'Connect API key')!;
    await act(async () => connect.click());
    const form = await vi.waitFor(() => {
      const found = document.querySelector('[data-testid="personal-ai-form"]');
      if (!found) throw new Error('no form');
      return found;
    });
    const key = form.querySelector<HTMLInputElement>('input[type="password"]')!;
    const type = async (value: string) => act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(key, value);
      key.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const save = () => [...form.querySelectorAll('button')].find((button) => button.textContent === 'Agree and connect')!;
    await type('123456789');
    expect(save().disabled).toBe(true);
    await type(' 1234567890 ');
    expect(save().disabled).toBe(false);
    await act(async () => save().click());
    expect(server.saved).toEqual([{ provider: 'openai', label: 'OpenAI', apiKey: '1234567890' }]);
  });
});
