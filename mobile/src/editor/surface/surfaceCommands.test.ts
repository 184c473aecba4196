// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { plainProse, proseSnapshot } from '@/editor/prose';
import { SurfaceCommands } from './surfaceCommands';
import { SurfaceController } from './surfaceController';
import type { WritingCommand, WritingCommandResult } from './surfaceInputs';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
const mounted: SurfaceController[] = [];

function mount(text: string, saved: unknown[] = []) {
  const scroller = document.body.appendChild(document.createElement('div'));
  const place = scroller.appendChild(document.createElement('div'));
  const surface = new SurfaceController(
    {
      mount: place,
      scroller,
      inputs: () => ({ identity, richTools: true, onCheckpoint: async (snapshot) => void saved.push(snapshot) }),
      showStatus: () => undefined,
      preview: document.body.appendChild(document.createElement('div')),
    },
    identity,
    proseSnapshot(plainProse(text), 0),
  );
  mounted.push(surface);
  const commands = new SurfaceCommands(surface, { togglePreview: () => undefined });
  let next = 0;
  const run = async (command: Omit<WritingCommand, 'id' | 'identity'> & { identity?: WritingCommand['identity'] }) => {
    next += 1;
    const results: WritingCommandResult[] = [];
    await commands.run([{ identity, ...command, id: next }], (result) => results.push(result));
    return results[0];
  };
  return { surface, commands, run };
}

afterEach(async () => {
  for (const surface of mounted.splice(0)) await surface.teardown();
  document.body.replaceChildren();
});

describe('surface commands', () => {
  it('uses a capture only while the writer has done nothing since', async () => {
    const { surface, run } = mount('Hello world');
    surface.engine.select(1, 6);
    const captured = await run({ kind: 'capture' });
    expect(captured).toMatchObject({ applied: true, capture: { id: '1-a-1', from: 1, to: 6, text: 'Hello', blockText: 'Hello world' } });
    expect(await run({ kind: 'tool', text: 'bold', captureId: captured.capture!.id })).toMatchObject({ applied: true });
    expect(surface.engine.state.doc.firstChild!.child(0).marks.map((mark) => mark.type.name)).toEqual(['strong']);

    const later = await run({ kind: 'capture' });
    surface.intent += 1; // an arrow key, a press, an input event
    expect(await run({ kind: 'tool', text: 'italic', captureId: later.capture!.id })).toEqual({ id: 4, applied: false, reason: 'CAPTURE_EXPIRED' });
    expect(await run({ kind: 'focus', captureId: later.capture!.id })).toEqual({ id: 5, applied: false });
    expect(await run({ kind: 'focus', captureId: 'unknown' })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
  });

  it('refuses another identity and a busy engine, and runs each command id once', async () => {
    const { surface, commands, run } = mount('Text');
    expect(await run({ kind: 'capture', identity: { ...identity, sessionEpoch: 'other' } })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
    surface.engine.composition(true);
    expect(await run({ kind: 'capture' })).toMatchObject({ applied: false, reason: 'INPUT_BUSY' });
    surface.engine.composition(false);
    const answers: WritingCommandResult[] = [];
    const command: WritingCommand = { id: 99, identity, kind: 'capture' };
    await commands.run([command, command], (result) => answers.push(result));
    await commands.run([command], (result) => answers.push(result));
    expect(answers.map((answer) => answer.id)).toEqual([99]);
  });

  it('flushes the typed text to the host and applies only once nothing is left unsaved', async () => {
    const saved: unknown[] = [];
    const { surface, run } = mount('Draft', saved);
    surface.engine.select(6);
    surface.engine.replaceSelection(' more');
    expect(surface.engine.dirty).toBe(true);
    expect(await run({ kind: 'flush' })).toEqual({ id: 1, applied: true });
    expect(saved).toHaveLength(1);
    expect(surface.engine.dirty).toBe(false);
  });

  it('undoes with a capture only while the document is as it was captured', async () => {
    const { surface, run } = mount('One');
    surface.engine.select(4);
    surface.engine.replaceSelection(' two');
    const captured = await run({ kind: 'capture' });
    surface.engine.replaceSelection(' three');
    expect(await run({ kind: 'undo', captureId: captured.capture!.id })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
    expect(await run({ kind: 'undo' })).toMatchObject({ applied: true });
  });

  it('appends an answer as Markdown blocks, undone as one step only while nothing changed since', async () => {
    const { surface, run } = mount('One');
    surface.engine.select(4);
    surface.engine.replaceSelection(' typed');
    const captured = (await run({ kind: 'capture' })).capture!;
    const applied = await run({ kind: 'ai', action: 'append', text: '# Heading\n\n**Bold** end', captureId: captured.id });
    expect(applied.applied).toBe(true);
    const doc = surface.engine.state.doc;
    expect(doc.childCount).toBe(3);
    expect([doc.child(1).type.name, doc.child(1).textContent, doc.child(2).textContent]).toEqual(['heading', 'Heading', 'Bold end']);
    expect(await run({ kind: 'undo', captureId: applied.capture!.id })).toMatchObject({ applied: true });
    expect(surface.engine.state.doc.textContent).toBe('One typed');

    const again = await run({ kind: 'ai', action: 'append', text: 'More', captureId: (await run({ kind: 'capture' })).capture!.id });
    surface.engine.select(1);
    surface.engine.replaceSelection('X');
    expect(await run({ kind: 'undo', captureId: again.capture!.id })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
    // An answer needs the capture it was asked from.
    expect(await run({ kind: 'ai', action: 'append', text: 'x' })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
    expect(await run({ kind: 'ai', action: 'append', text: 'x', captureId: 'unknown' })).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
  });

  it.each([
    ['replaces the captured paragraph', 'replace-paragraph', 'The **new** line', ['First', 'The new line', 'Third']],
    ['replaces the captured selection', 'replace-selection', 'cold *grey*', ['First', 'The cold grey morning', 'Third']],
    ['puts a longer answer in place of the paragraph', 'replace-paragraph', 'One\n\nTwo', ['First', 'One', 'Two', 'Third']],
  ])('%s, undone as one step', async (_case, action, text, paragraphs) => {
    const { surface, run } = mount('First\nThe warm morning\nThird');
    // "warm" in the second paragraph.
    surface.engine.select(12, 16);
    const captured = (await run({ kind: 'capture' })).capture!;
    expect([captured.text, captured.blockText]).toEqual(['warm', 'The warm morning']);
    const applied = await run({ kind: 'ai', action, text, captureId: captured.id });
    expect(applied).toMatchObject({ applied: true, capture: expect.any(Object) });
    const paragraphsOf = () => surface.engine.state.doc.children.map((node) => node.textContent);
    expect(paragraphsOf()).toEqual(paragraphs);
    expect(await run({ kind: 'undo', captureId: applied.capture!.id })).toMatchObject({ applied: true });
    expect(paragraphsOf()).toEqual(['First', 'The warm morning', 'Third']);
  });

  it('refuses to replace text the writer changed since it was captured', async () => {
    const { surface, run } = mount('The warm morning');
    surface.engine.select(5, 9);
    const captured = (await run({ kind: 'capture' })).capture!;
    surface.engine.select(5, 9);
    surface.engine.replaceSelection('cold');
    for (const action of ['replace-paragraph', 'replace-selection']) {
      expect(await run({ kind: 'ai', action, text: 'x', captureId: captured.id })).toMatchObject({ applied: false });
    }
    expect(surface.engine.state.doc.textContent).toBe('The cold morning');
  });

  it('writes each newer transcript of a dictation run in place of the last, undone as one step', async () => {
    const { surface, run } = mount('Start end');
    surface.engine.select(7);
    const capture = (await run({ kind: 'capture' })).capture!;
    const dictate = (text: string, runId = `dictation-${capture.id}`) => run({ kind: 'dictation', captureId: capture.id, runId, text });
    for (const text of ['go', 'go forward', 'go forward ten meters']) expect(await dictate(text)).toMatchObject({ applied: true });
    expect(surface.engine.state.doc.textContent).toBe('Start go forward ten metersend');
    expect(surface.history('undo')).toBe(true);
    expect(surface.engine.state.doc.textContent).toBe('Start end');

    // Without a run id nothing is written; once the writer acted, the run is over.
    expect(await run({ kind: 'dictation', captureId: capture.id, text: 'x' })).toMatchObject({ applied: false });
    surface.intent += 1;
    expect(await dictate('late')).toMatchObject({ applied: false, reason: 'CAPTURE_EXPIRED' });
    expect(surface.engine.state.doc.textContent).toBe('Start end');
  });

  it('keeps a run apart from typing: a run whose text was edited meanwhile is not overwritten', async () => {
    const { surface, run } = mount('A');
    surface.engine.select(2);
    const capture = (await run({ kind: 'capture' })).capture!;
    const runId = `dictation-${capture.id}`;
    expect(await run({ kind: 'dictation', captureId: capture.id, runId, text: ' one' })).toMatchObject({ applied: true });
    surface.engine.select(3, 6);
    surface.engine.replaceSelection('ONE');
    expect(await run({ kind: 'dictation', captureId: capture.id, runId, text: ' one two' })).toMatchObject({ applied: false });
    expect(surface.engine.state.doc.textContent).toBe('A ONE');
  });
});
