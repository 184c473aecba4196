import { afterEach, describe, expect, it, vi } from 'vitest';
import { observeWrites, reportStorageFailure } from './observeWrites';

const { captured } = vi.hoisted(() => ({ captured: vi.fn() }));
vi.mock('@/monitoring', () => ({ captureOperationalFailure: captured }));

// Operations of every kind the store has; each fails with its own error.
const OPERATIONS = [
  'saveDocument', 'saveEditorV2Draft', 'archiveManuscript', 'moveDocument', 'deleteStagedAttachment', 'restoreBook',
  'purgeExpiredTrash', 'extendTrashRetention', 'discardUnreferencedAttachment',
  'getDocument', 'listTrash', 'searchDocuments', 'hasAttachmentContent', 'getSnapshot', 'listAttachmentCleanupCandidates',
] as const;
const REPORTED = OPERATIONS.slice(0, 9);

function failingStore() {
  const failures = new Map<string, Error>(OPERATIONS.map((name) => [name, new Error(`${name} failed`)]));
  const store = Object.fromEntries(OPERATIONS.map((name) => [name, async () => {
    throw failures.get(name);
  }])) as unknown as Record<(typeof OPERATIONS)[number], () => Promise<unknown>>;
  return { store, failures };
}

afterEach(() => captured.mockReset());

describe('observeWrites', () => {
  it('reports a failed write with its name and raises the same failure; failed reads are raised unreported', async () => {
    const { store, failures } = failingStore();
    const report = vi.fn();
    const observed = observeWrites(store, report);
    for (const name of OPERATIONS) await expect(observed[name]()).rejects.toBe(failures.get(name));
    expect(report.mock.calls).toEqual(REPORTED.map((name) => [name, failures.get(name)]));
  });

  it('reports a write only once it has failed, and raises the store\'s failure when the reporter itself fails', async () => {
    let finish!: (value: string) => void;
    const store = {
      saveBook: () => new Promise<string>((resolve) => { finish = resolve; }),
      deleteBook: () => {
        throw new Error('Book does not exist');
      },
    };
    const report = vi.fn(() => {
      throw new Error('reporter down');
    });
    const observed = observeWrites(store, report);
    const saving = observed.saveBook();
    finish('saved');
    await expect(saving).resolves.toBe('saved');
    expect(report).not.toHaveBeenCalled();
    // A failure thrown before the operation's promise exists is reported and raised all the same.
    await expect(observed.deleteBook()).rejects.toThrow('Book does not exist');
    expect(report).toHaveBeenCalledOnce();
  });

  it('reports to the monitoring of the area "storage"', () => {
    const failure = new Error('SQLITE_FULL: database or disk is full');
    reportStorageFailure('saveAttachment', failure);
    expect(captured).toHaveBeenCalledWith('storage', 'saveAttachment', failure);
  });
});
