import { getSyncDatabase } from '@/database';
import { invoke } from '@/shell';

// Opens the app's database as the app does, reads what earlier starts wrote, adds one row and reports
// both to the test through a command of its own.
async function check(): Promise<unknown> {
  const database = await getSyncDatabase();
  const version = await database.getFirstAsync('PRAGMA user_version');
  const before = await database.getAllAsync('SELECT id, title FROM books ORDER BY id');
  await database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      'INSERT INTO books (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)',
      [`start-${before.length + 1}`, 'Written in the shell', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'],
    );
  });
  const after = await database.getAllAsync('SELECT id, title FROM books ORDER BY id');
  return { version, before, after, shared: 'locks' in navigator && typeof BroadcastChannel === 'function' };
}

check().then(
  (results) => invoke('test_local_database_done', { results }),
  (failure: unknown) => invoke('test_local_database_done', { results: { error: String(failure) } }),
).finally(() => {
  document.getElementById('status')!.textContent = 'done';
});
