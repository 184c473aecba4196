import { describe, expect, it } from 'vitest';
import { newSessionEpoch, SurfaceLifetime, type SurfaceCommand } from './surfaceLifetime';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };

describe('SurfaceLifetime', () => {
  it.each<[string, Partial<SurfaceCommand>]>([
    ['a foreign document', { documentId: 'other' }],
    ['a foreign surface', { surfaceId: 'title' }],
    ['a foreign session', { sessionEpoch: '2-b' }],
    ['a future base revision', { baseRevision: 3 }],
    ['a negative base revision', { baseRevision: -1 }],
    ['a fractional command id', { commandId: 1.5 }],
    ['a command id not above the last accepted', { commandId: 1 }],
  ])('rejects %s', (_case, change) => {
    const lifetime = new SurfaceLifetime(identity);
    lifetime.advance();
    lifetime.advance();
    expect(lifetime.run(lifetime.command(), () => true)).toBe('applied');
    let ran = false;
    const command = { ...lifetime.command(), ...change };
    expect(lifetime.run(command, () => (ran = true))).toBe('rejected');
    expect(ran).toBe(false);
  });

  it('answers applied or rejected by the operation, accepts an old base revision and skips command ids', () => {
    const lifetime = new SurfaceLifetime(identity);
    expect(lifetime.advance()).toBe(1);
    expect(lifetime.run({ ...identity, commandId: 5, baseRevision: 0 }, () => false)).toBe('rejected');
    expect(lifetime.run({ ...identity, commandId: 9, baseRevision: 1 }, () => true)).toBe('applied');
    expect(lifetime.run({ ...identity, commandId: 9, baseRevision: 1 }, () => true)).toBe('rejected');
  });

  it('keeps order when an operation opens a new composition while the queue drains', () => {
    const lifetime = new SurfaceLifetime(identity);
    const ran: number[] = [];
    lifetime.composition(true);
    for (let i = 0; i < 3; i++) {
      lifetime.run(lifetime.command(), () => {
        ran.push(i);
        if (i === 0) lifetime.composition(true);
        return true;
      });
    }
    lifetime.composition(false);
    expect(ran).toEqual([0]);
    expect(lifetime.isComposing).toBe(true);
    lifetime.composition(false);
    expect(ran).toEqual([0, 1, 2]);
  });

  it('acknowledges only reached revisions, never lowers, and stops everything once closed', () => {
    const lifetime = new SurfaceLifetime(identity);
    lifetime.advance();
    lifetime.advance();
    expect(lifetime.acknowledge(3)).toBe(false);
    expect(lifetime.acknowledge(2)).toBe(true);
    expect(lifetime.acknowledge(1)).toBe(true);
    expect(lifetime.acknowledgedRevision).toBe(2);
    let ran = false;
    lifetime.composition(true);
    lifetime.run(lifetime.command(), () => (ran = true));
    lifetime.close();
    lifetime.composition(false);
    expect(ran).toBe(false);
    expect(lifetime.isComposing).toBe(true);
    expect(lifetime.acknowledge(2)).toBe(false);
    expect(() => lifetime.advance()).toThrow('SURFACE_CLOSED');
    expect(lifetime.run(lifetime.command(), () => true)).toBe('rejected');
  });

  it('makes session epochs of the time and a random base-36 text', () => {
    const first = newSessionEpoch(1700000000000);
    expect(first).toMatch(/^1700000000000-[0-9a-z]+$/);
    expect(newSessionEpoch(1700000000000)).not.toBe(first);
  });
});
