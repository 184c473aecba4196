import { useCallback, useRef, useState } from 'react';
import type { ManuscriptSnapshot } from '@/records';
import { limitManuscriptName } from '@/editor/manuscript';

/** The archive confirmation or the rename dialog, as the panel shows it. */
export interface ArchiveDialog {
  readonly kind: 'archive' | 'rename';
  /** The version being renamed; none for the current manuscript. */
  readonly version?: ManuscriptSnapshot;
  readonly name: string;
  readonly failed: boolean;
}

/** What the panel hands the archive actions. */
export interface ArchiveHandlers {
  onArchive?(name: string): Promise<boolean> | boolean;
  onRename?(name: string): Promise<unknown> | unknown;
  onRenameArchived?(id: string, name: string): Promise<unknown> | unknown;
}

// Runs one action at a time; a press while one runs is ignored.
function useSingleRun() {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (action: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await action();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, run };
}

/** The archive and rename dialogs of the panel, their names cut as typed, and their one-at-a-time actions. */
export function useManuscriptArchiveActions(handlers: ArchiveHandlers) {
  const [dialog, setDialog] = useState<ArchiveDialog | null>(null);
  // What was typed last, before React renders it: a confirm pressed right after a key saves that name.
  const shown = useRef<ArchiveDialog | null>(null);
  const show = useCallback((next: ArchiveDialog | null) => {
    shown.current = next;
    setDialog(next);
  }, []);
  const { busy, run } = useSingleRun();
  const latest = useRef(handlers);
  latest.current = handlers;

  const openArchive = useCallback((name: string) => show({ kind: 'archive', name: limitManuscriptName(name), failed: false }), [show]);
  const openRename = useCallback((name: string, version?: ManuscriptSnapshot) => {
    show({ kind: 'rename', name: limitManuscriptName(name), failed: false, ...(version ? { version } : {}) });
  }, [show]);
  const setName = useCallback((name: string) => {
    const open = shown.current;
    if (open) show({ ...open, name: limitManuscriptName(name) });
  }, [show]);
  const close = useCallback(() => {
    if (!busy) show(null);
  }, [busy, show]);

  const confirm = useCallback(() => run(async () => {
    const open = shown.current;
    if (open === null) return;
    const { onArchive, onRename, onRenameArchived } = latest.current;
    let ok: boolean;
    try {
      if (open.kind === 'archive') ok = (await onArchive?.(open.name)) === true;
      else {
        if (open.version !== undefined) await onRenameArchived?.(open.version.id, open.name);
        else await onRename?.(open.name);
        ok = true;
      }
    } catch {
      ok = false;
    }
    show(ok ? null : { ...open, failed: true });
  }), [run, show]);

  return { dialog, busy, openArchive, openRename, setName, close, confirm };
}

/** The restore confirmation: one restore at a time; true closes it, false or a failure shows the error. */
export function useManuscriptRestoration(onRestore: (version: ManuscriptSnapshot) => Promise<boolean> | boolean) {
  const [pending, setPending] = useState<{ version: ManuscriptSnapshot; failed: boolean } | null>(null);
  const { busy, run } = useSingleRun();
  const latest = useRef(onRestore);
  latest.current = onRestore;
  const ask = useCallback((version: ManuscriptSnapshot) => setPending({ version, failed: false }), []);
  const cancel = useCallback(() => {
    if (!busy) setPending(null);
  }, [busy]);
  const confirm = useCallback(() => run(async () => {
    const open = pending;
    if (open === null) return;
    const ok = await Promise.resolve().then(() => latest.current(open.version)).catch(() => false);
    setPending(ok === true ? null : { ...open, failed: true });
  }), [pending, run]);
  return { pending, restoring: busy, ask, cancel, confirm };
}
