import { useCallback, useEffect, useRef, useState } from 'react';
import type { LibraryBackupSummary } from '@/sync/registry/syncRuntime';

/** What the backups dialog reads and restores through. */
export interface BackupSource {
  listBackups(): Promise<LibraryBackupSummary[]>;
  restoreBackup(id: string): Promise<void>;
}

/**
 * The backups dialog's state: one list or restore at a time; results that arrive after the page closed
 * are dropped.
 */
export function useLibraryBackups(source: BackupSource) {
  const [open, setOpen] = useState(false);
  const [backups, setBackups] = useState<readonly LibraryBackupSummary[] | null>(null);
  const [selected, setSelected] = useState<LibraryBackupSummary | null>(null);
  const [working, setWorking] = useState<'list' | 'restore' | null>(null);
  const [failed, setFailed] = useState(false);
  const [restored, setRestored] = useState(false);
  const busy = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => { mounted.current = false; };
  }, []);

  const run = useCallback(async (kind: 'list' | 'restore', work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    setWorking(kind);
    setFailed(false);
    try {
      await work();
    } catch {
      if (mounted.current) setFailed(true);
    } finally {
      busy.current = false;
      if (mounted.current) setWorking(null);
    }
  }, []);

  const show = useCallback(() => {
    setOpen(true);
    setSelected(null);
    setRestored(false);
    setBackups(null);
    void run('list', async () => {
      const list = await source.listBackups();
      if (mounted.current) setBackups(list);
    });
  }, [run, source]);

  const restore = useCallback(() => {
    if (!selected) return;
    void run('restore', async () => {
      await source.restoreBackup(selected.id);
      if (mounted.current) setRestored(true);
    });
  }, [run, selected, source]);

  // The dialog cannot close during a restore.
  const close = useCallback(() => { if (working !== 'restore') setOpen(false); }, [working]);

  return { open, show, close, backups, selected, select: setSelected, restore, working, failed, restored };
}
