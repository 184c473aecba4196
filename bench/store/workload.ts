import type { DatabaseHandle } from '../../mobile/src/database/databaseHandle';

/** Milliseconds per operation of the store workload. */
export interface Timings {
  smallWrite: number;
  hundredRows: number;
  /** The point SELECT on rows this connection has not read since it opened the file. */
  firstPointSelect: number;
  /** The same point SELECTs once more. */
  pointSelect: number;
  repeatedScan: number;
  megabytes: number;
}

const DOCUMENTS = 12_000;
const BODY_UNITS = 4096;
const BATCH = 500;

// Text that never contains the scanned word, so every scan reads every body.
function body(seed: number): string {
  let text = '';
  let state = seed * 2654435761 % 4294967296;
  while (text.length < BODY_UNITS) {
    state = (state * 1103515245 + 12345) % 2147483648;
    text += `${'abcdefghijklmnopqrstuvwxy'[state % 25]}${state.toString(36)} `;
  }
  return text.slice(0, BODY_UNITS);
}

/** Milliseconds per round of `operation`, averaged over `rounds` runs one after another. */
export async function time(rounds: number, operation: (round: number) => Promise<unknown>): Promise<number> {
  const started = performance.now();
  for (let round = 0; round < rounds; round += 1) await operation(round);
  return (performance.now() - started) / rounds;
}

/** Fills "documents" to about 50 MB when asked, then times the four operations on `database`. */
export async function workload(database: DatabaseHandle, populate: boolean): Promise<Timings> {
  const now = '2026-01-01T00:00:00.000Z';
  if (populate) {
    for (let first = 0; first < DOCUMENTS; first += BATCH) {
      await database.withExclusiveTransactionAsync(async (transaction) => {
        for (let index = first; index < first + BATCH; index += 1) {
          await transaction.runAsync(
            'INSERT OR REPLACE INTO documents (id, book_id, title, body, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
            [`doc-${index}`, `book-${index % 40}`, `Title ${index}`, body(index), now, now],
          );
        }
      });
    }
  }
  const pages = await database.getFirstAsync<{ size: number }>('SELECT page_count * page_size AS size FROM pragma_page_count(), pragma_page_size()');

  const smallWrite = await time(30, (round) => database.withExclusiveTransactionAsync((transaction) =>
    transaction.runAsync('UPDATE documents SET title = ? WHERE id = ?', [`Renamed ${round}`, `doc-${round * 7}`])));
  const hundredRows = await time(5, (round) => database.withExclusiveTransactionAsync(async (transaction) => {
    for (let index = 0; index < 100; index += 1) {
      await transaction.runAsync(
        'INSERT OR REPLACE INTO books (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)',
        [`bench-${round}-${index}`, 'Bench', now, now],
      );
    }
  }));
  // A connection that did not write the file reads each row's pages from the back-end the first time (in
  // the worker, one IndexedDB transaction per page); the second pass times the statement itself, as the
  // scan is timed after one warm-up scan.
  const point = (round: number) =>
    database.getFirstAsync('SELECT title FROM documents WHERE id = ?', [`doc-${(round * 7919) % DOCUMENTS}`]);
  const firstPointSelect = await time(200, point);
  const pointSelect = await time(200, point);
  const scan = () => database.getFirstAsync("SELECT count(*) AS n FROM documents WHERE body LIKE '%zzzz-needle%'");
  await scan();
  const repeatedScan = await time(3, scan);
  return { smallWrite, hundredRows, firstPointSelect, pointSelect, repeatedScan, megabytes: Math.round(Number(pages?.size ?? 0) / 1e6) };
}
