// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import type { WritingCommandResult } from '@/editor/surface';
import { BRIDGE_LIMIT, type ProseV2Bridge, useProseV2Bridge } from './useProseV2Bridge';

const view = useTestRoot();
const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };

function renderBridge() {
  const seen: { bridge?: ProseV2Bridge } = {};
  function Probe() {
    seen.bridge = useProseV2Bridge(identity);
    return null;
  }
  act(() => view.root.render(<Probe />));
  return seen;
}

describe('useProseV2Bridge', () => {
  it('numbers commands from 1, lists them until answered, and resolves each with its own result', async () => {
    const seen = renderBridge();
    let first!: Promise<WritingCommandResult>;
    let second!: Promise<WritingCommandResult>;
    act(() => {
      first = seen.bridge!.send({ kind: 'capture' });
      second = seen.bridge!.send({ kind: 'tool', text: 'bold' });
    });
    expect(seen.bridge!.commands.map((command) => [command.id, command.kind, command.identity])).toEqual([
      [1, 'capture', identity], [2, 'tool', identity],
    ]);
    act(() => seen.bridge!.receive({ id: 2, applied: true }));
    expect(seen.bridge!.commands.map((command) => command.id)).toEqual([1]);
    await expect(second).resolves.toEqual({ id: 2, applied: true });
    act(() => seen.bridge!.receive({ id: 1, applied: false, reason: 'INPUT_BUSY' }));
    await expect(first).resolves.toMatchObject({ id: 1, applied: false });
  });

  it('answers at once beyond 64 waiting commands, and answers everything still waiting when the session goes', async () => {
    const seen = renderBridge();
    const waiting: Promise<WritingCommandResult>[] = [];
    act(() => {
      for (let index = 0; index < BRIDGE_LIMIT; index += 1) waiting.push(seen.bridge!.send({ kind: 'flush' }));
    });
    await expect(seen.bridge!.send({ kind: 'flush' })).resolves.toEqual({ id: BRIDGE_LIMIT + 1, applied: false });
    act(() => view.root.render(null));
    const results = await Promise.all(waiting);
    expect(results.every((result) => !result.applied)).toBe(true);
    await expect(seen.bridge!.send({ kind: 'capture' })).resolves.toMatchObject({ applied: false });
  });
});
