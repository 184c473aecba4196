// @vitest-environment happy-dom
// The "writer is interacting" guard of a structured editor inside its screen's edit scope: a version from
// elsewhere never replaces what the writer has a field open on.
import { act } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { seedDocument, plainDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { EditorContentProvider } from '@/editor/editorContent';
import { serializeDiary } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n';
import { EditScopeRegion } from '@/kit/EditScopeProvider';
import { diaryAdapter, writingFormAdapter } from '@/library/writing';
import { LifecycleProvider } from '@/overlay';
import type { DocumentRecord } from '@/records';
import { useTestRoot } from '@/testing/reactRoot';
import { type FormDocument, useFormDocument } from './useFormDocument';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
const view = useTestRoot();
const fixture = useContentFixture();
const adapter = writingFormAdapter(diaryAdapter);
const diary = (text: string, updatedAt: string): DocumentRecord =>
  plainDocument({ title: 'Days', body: serializeDiary({ entries: [{ date: '2026-03-01', text }] }), updatedAt });

let form: FormDocument<unknown>;
function DiaryForm({ document }: { document: DocumentRecord }) {
  form = useFormDocument(document, adapter) as FormDocument<unknown>;
  return <><textarea data-testid="day" defaultValue="" /><input type="checkbox" data-testid="done" /></>;
}

async function render(document: DocumentRecord) {
  await act(async () => view.root.render(
    <LifecycleProvider>
      <EditorContentProvider getStore={async () => fixture().store}>
        <EditScopeRegion><DiaryForm document={document} /></EditScopeRegion>
      </EditorContentProvider>
    </LifecycleProvider>,
  ));
}

describe('a structured editor in its screen\'s edit scope', () => {
  it('keeps the version the writer has a field open on, and takes the newer one once they leave it', async () => {
    const first = diary('Fog over the pier.', '2026-03-01T09:00:00.000Z');
    await seedDocument(fixture().context, first);
    await render(first);
    await act(async () => vi.waitFor(() => expect(form.ready).toBe(true)));
    const day = view.host.querySelector<HTMLTextAreaElement>('[data-testid="day"]')!;
    await act(async () => day.focus());

    await render(diary('Written elsewhere.', '2026-03-01T10:00:00.000Z'));
    expect(form.conflict).toBe(true);
    expect(form.document.body).toBe(first.body);

    // A checkbox is no field to type in: with the text field left, the next version comes in.
    await act(async () => view.host.querySelector<HTMLInputElement>('[data-testid="done"]')!.focus());
    const later = diary('Written elsewhere, later.', '2026-03-01T11:00:00.000Z');
    await render(later);
    expect(form.document.body).toBe(later.body);
  });
});
