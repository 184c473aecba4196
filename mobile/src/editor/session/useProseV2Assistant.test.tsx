// @vitest-environment happy-dom
// The assistant's adapter over the bridge, answered by the surface's own command runner on a mounted editor.
import { act, useEffect, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { AssistantSnapshot } from '@/ai/assistant';
import { plainProse, proseSnapshot } from '@/editor/prose';
import { SurfaceCommands } from '@/editor/surface';
import { SurfaceController } from '@/editor/surface/surfaceController';
import { baseI18nInitialization, i18n } from '@/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { type AssistantAdapter, useProseV2Assistant } from './useProseV2Assistant';
import { useProseV2Bridge } from './useProseV2Bridge';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
const view = useTestRoot();
const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
let surface: SurfaceController | undefined;
afterEach(async () => {
  await surface?.teardown();
  surface = undefined;
});

function mountEditor(text: string) {
  const scroller = document.body.appendChild(document.createElement('div'));
  surface = new SurfaceController(
    {
      mount: scroller.appendChild(document.createElement('div')), scroller,
      inputs: () => ({ identity, richTools: true, onCheckpoint: async () => undefined }),
      showStatus: () => undefined, preview: document.body.appendChild(document.createElement('div')),
    },
    identity,
    proseSnapshot(plainProse(text), 0),
  );
  return { surface, commands: new SurfaceCommands(surface, { togglePreview: () => undefined }) };
}

const seen: { adapter?: AssistantAdapter; notice?: string } = {};
function Session({ commands }: { commands: SurfaceCommands }) {
  const bridge = useProseV2Bridge(identity);
  const [savedBody] = useState(() => () => '');
  const assistant = useProseV2Assistant(bridge, 'doc', savedBody);
  seen.adapter = assistant.adapter;
  seen.notice = assistant.notice;
  const { commands: waiting, receive } = bridge;
  // As the surface does: every command the session sends is run on the editor and answered.
  useEffect(() => void commands.run(waiting, receive), [commands, waiting, receive]);
  return null;
}

// Sends through the adapter and waits for the answer, letting the session's effects run the command between.
async function settle<T>(start: () => Promise<T>): Promise<T> {
  let promise!: Promise<T>;
  await act(async () => {
    promise = start();
  });
  let value!: T;
  await act(async () => {
    value = await promise;
  });
  return value;
}

describe('the writing assistant\'s editor adapter', () => {
  it('puts an answer in place of the selection it was asked about, and a refused undo stays offered', async () => {
    const editor = mountEditor('First\nThe warm morning');
    editor.surface.engine.select(12, 16);
    await act(async () => view.root.render(<Session commands={editor.commands} />));

    const snapshot: AssistantSnapshot = await settle(() => seen.adapter!.snapshot());
    expect(snapshot).toMatchObject({ blockText: 'The warm morning', selection: { start: 4, end: 8 } });
    // The snapshot names the capture, not the paragraph's id.
    expect(snapshot.activeBlockId).toMatch(/^1-a-\d+$/);
    expect(snapshot.selection.blockId).toBe(snapshot.activeBlockId);

    expect(await settle(() => seen.adapter!.apply('replace-selection' as 'append', 'cold', snapshot))).toEqual({ kind: 'applied' });
    expect(editor.surface.engine.state.doc.child(1).textContent).toBe('The cold morning');
    expect(seen.adapter!.canUndo).toBe(true);

    // The writer types after the answer: the undo is refused, says why, and stays offered.
    editor.surface.engine.select(1);
    editor.surface.engine.replaceSelection('X');
    await settle(() => seen.adapter!.undo());
    expect(seen.notice).toBe('The writing has changed. Generate again before applying.');
    expect(seen.adapter!.canUndo).toBe(true);
    expect(editor.surface.engine.state.doc.child(1).textContent).toBe('The cold morning');
  });

  it('appends an answer at the capture it was asked from', async () => {
    const editor = mountEditor('One');
    await act(async () => view.root.render(<Session commands={editor.commands} />));
    const snapshot = await settle(() => seen.adapter!.snapshot());
    expect(await settle(() => seen.adapter!.apply('append', 'Two', snapshot))).toEqual({ kind: 'applied' });
    expect(editor.surface.engine.state.doc.children.map((node) => node.textContent)).toEqual(['One', 'Two']);
    await settle(() => seen.adapter!.undo());
    expect(seen.adapter!.canUndo).toBe(false);
    expect(editor.surface.engine.state.doc.textContent).toBe('One');
  });
});
