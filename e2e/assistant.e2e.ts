import { expect as baseExpect, test, type Page } from '@playwright/test';
import { startBackendStandIn, type BackendStandIn } from '../mobile/src/testing/backendStandIn';
import { routeApiToStandIn } from './backendRoute';
import type { TavrinEditorHarness } from './harness/editor';
import { HARNESS_ORIGIN } from './origins';

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
  }
}

const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 90_000 });
/** The largest request the personal AI relay takes. */
const RELAY_LIMIT = 2_000_000;

let backend: BackendStandIn;
test.beforeAll(async () => {
  backend = await startBackendStandIn();
});
test.afterAll(async () => {
  await backend.stop();
});
test.beforeEach(async ({ context, page }) => {
  await routeApiToStandIn(context, () => backend, HARNESS_ORIGIN);
  await hook('/test/v1/ai/pace', { pieceDelayMillis: 30 });
});

async function hook(path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${backend.url}${path}`, body === undefined ? {} : {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
  return ((await response.json()) as { data: unknown }).data;
}

/** Opens the harness's editor on a stored document with `body`, optionally with a stored conversation. */
async function openDocument(page: Page, id: string, body: string, conversation?: unknown): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async ({ id, body, conversation }) => {
    await window.tavrinEditor.deviceIdentity();
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    if (!(await store.getBook('book-ai'))) await store.saveBook({ id: 'book-ai', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    if (!(await store.getDocument(id))) {
      await store.saveDocument({ id, bookId: 'book-ai', title: 'Harbour', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    }
    if (conversation) localStorage.setItem(`tavrin.preferences.ai-conversation.v1.${id}`, JSON.stringify(conversation));
    window.tavrinEditor.open(id);
  }, { id, body, conversation });
  await expect(page.getByRole('textbox', { name: 'Document text' })).toBeVisible();
}

async function openPanel(page: Page) {
  await page.getByRole('button', { name: 'Open AI panel' }).click();
  const panel = page.getByTestId('ai-panel');
  await expect(panel.getByTestId('ai-model-row')).toContainText('GPT-4o mini');
  return panel;
}

async function ask(page: Page, prompt: string) {
  const panel = page.getByTestId('ai-panel');
  await panel.getByRole('textbox', { name: 'Ask AI...' }).fill(prompt);
  await panel.getByRole('button', { name: 'Send', exact: true }).click();
}

test('an answer streams in from the stand-in, is inserted into the document, and a reload keeps the conversation', async ({ page }, testInfo) => {
  await openDocument(page, 'doc-ai', 'Rain on the harbour');
  const panel = await openPanel(page);
  await ask(page, 'Describe the harbour at dawn');
  const turn = panel.getByTestId('ai-turn');
  await expect(turn).toHaveAttribute('data-status', 'complete');
  await expect(turn.getByTestId('ai-turn-output')).toContainText('For “Describe the harbour at dawn”:');
  await expect(panel.getByRole('textbox', { name: 'Ask AI...' })).toHaveValue('');
  await page.screenshot({ path: testInfo.outputPath('assistant-answer.png') });

  await turn.getByRole('button', { name: 'Insert into editor' }).click();
  const editable = page.getByRole('textbox', { name: 'Document text' });
  await expect(editable.locator('strong', { hasText: 'Suggestion' })).toBeVisible();
  await expect(panel.getByRole('button', { name: 'Undo AI edit' })).toBeVisible();
  await expect.poll(() => page.evaluate(async () => (await (await window.tavrinEditor.store()).getDocument('doc-ai'))?.body))
    .toContain('Rain on the harbour\n\n**Suggestion**\n\nFor “Describe the harbour at dawn”:');

  // The conversation belongs to the document and survives a reload.
  await page.reload();
  await openDocument(page, 'doc-ai', '');
  const again = await openPanel(page);
  await expect(again.getByTestId('ai-turn')).toHaveAttribute('data-status', 'complete');
  await expect(again.getByTestId('ai-turn-prompt')).toHaveText('Describe the harbour at dawn');
  await expect(again.getByTestId('ai-turn-output')).toContainText('Suggestion');
});

test('Stop cancels a running answer once on the backend and leaves the turn stopped', async ({ page }) => {
  await hook('/test/v1/ai/pace', { pieceDelayMillis: 600_000 });
  await openDocument(page, 'doc-stop', 'A quiet street');
  const panel = await openPanel(page);
  const calls = async (path: string) => (await backend.calls())[path] ?? 0;
  const [started, before] = [await calls('/api/v1/ai/completions'), await calls('/api/v1/ai/completions/cancel')];
  await ask(page, 'Continue this writing');
  const turn = panel.getByTestId('ai-turn');
  await expect(turn).toHaveAttribute('data-status', 'streaming');
  await expect(panel.getByText('Thinking about the answer…')).toBeVisible();
  // Stopped once the backend runs the completion (the routed answer arrives only as a whole).
  await expect.poll(() => calls('/api/v1/ai/completions')).toBe(started + 1);
  await panel.getByRole('button', { name: 'Stop', exact: true }).click();
  await expect(turn).toHaveAttribute('data-status', 'stopped');
  await expect(panel.getByRole('button', { name: 'Send', exact: true })).toBeVisible();
  await expect.poll(() => calls('/api/v1/ai/completions/cancel')).toBe(before + 1);
  // The backend confirmed the cancellation, so no warning is shown.
  await expect(panel.getByTestId('ai-notice')).toHaveCount(0);
  const stored = await page.evaluate(() => localStorage.getItem('tavrin.preferences.ai-conversation.v1.doc-stop'));
  expect((JSON.parse(stored ?? '{}') as { turns: { status: string }[] }).turns.map((entry) => entry.status)).toEqual(['stopped']);
});

test('a 49-turn history over a 100 KB document carries the document once and stays under the relay limit', async ({ page }) => {
  const paragraph = 'The lighthouse keeper counted the ships that never came back to the harbour. ';
  const body = Array.from({ length: 1400 }, (_, index) => `${index} ${paragraph}`).join('\n\n');
  expect(body.length).toBeGreaterThan(100_000);
  const snapshot = { revision: 1, activeBlockId: null, blockText: '', selection: { blockId: null, start: 0, end: 0 } };
  const turns = Array.from({ length: 60 }, (_, index) => ({
    id: index + 1, prompt: `Question ${index + 1}`, output: `Answer ${index + 1}: ${'words '.repeat(40)}`, snapshot, status: 'complete',
  }));
  await openDocument(page, 'doc-long', body, { prompt: '', model: '', turns });
  const panel = await openPanel(page);
  await expect(panel.getByTestId('ai-turn')).toHaveCount(60);
  await ask(page, 'Suggest essay ideas');
  await expect(panel.getByTestId('ai-turn').last()).toHaveAttribute('data-status', 'complete');

  const sent = await hook('/test/v1/ai/last-request') as { bytes: number; messages: number };
  // System message, 49 exchanges, then the newest request with the document.
  expect(sent.messages).toBe(1 + 98 + 1);
  expect(sent.bytes).toBeGreaterThan(body.length);
  expect(sent.bytes).toBeLessThan(RELAY_LIMIT);
  expect(sent.bytes).toBeLessThan(2 * body.length);
  const stored = await page.evaluate(() => localStorage.getItem('tavrin.preferences.ai-conversation.v1.doc-long') ?? '');
  // The turn keeps the editor's capture of one paragraph, never the document.
  expect(stored.length).toBeLessThan(body.length / 2);
  expect(stored).not.toContain('1399 The lighthouse keeper');
});

test('usage of 12 requests out of 10 shows "0 requests left" with a full bar', async ({ page }, testInfo) => {
  await hook('/test/v1/ai/usage', { requestCount: 12, requestLimit: 10, consumedTokens: 1200, tokenLimit: 1000, reservedTokens: 0 });
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async () => {
    await window.tavrinEditor.deviceIdentity();
    window.tavrinEditor.usage();
  });
  const card = page.getByTestId('ai-usage-card');
  await expect(card.getByTestId('ai-usage-remaining')).toHaveText('0 requests left');
  await expect(card.getByTestId('ai-usage-requests')).toHaveText('12 / 10');
  const requests = card.getByRole('progressbar', { name: 'AI requests' });
  await expect(requests).toHaveAttribute('aria-valuenow', '10');
  await expect(requests).toHaveAttribute('aria-valuetext', '12 / 10');
  await expect(requests).toHaveAttribute('data-fraction', '1');
  await expect(card.getByRole('progressbar', { name: 'Token usage' })).toHaveAttribute('data-fraction', '1');
  await expect(card.getByText(/tokens reserved/)).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('ai-usage.png') });
  await hook('/test/v1/ai/usage', { requestCount: 0, requestLimit: 50, consumedTokens: 0, tokenLimit: 500000 });
});
