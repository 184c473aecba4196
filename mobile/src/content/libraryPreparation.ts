// How far the content store has come in preparing the list summaries that a library opened for the first time
// after an upgrade still lacks; the library's screens show it while they wait.

/** Documents prepared so far of those that needed it. */
export interface PreparationProgress {
  readonly done: number;
  readonly total: number;
}

let progress: PreparationProgress | null = null;
const listeners = new Set<() => void>();

/** The preparation under way (the same object until it moves), or null. */
export function libraryPreparationProgress(): PreparationProgress | null {
  return progress;
}

/** Calls `listener` whenever the preparation moves or ends; returns the function that stops it. */
export function subscribeLibraryPreparation(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Records the progress (null: nothing is being prepared) and tells the listeners. */
export function reportLibraryPreparation(next: PreparationProgress | null): void {
  if (next === progress || (next !== null && progress !== null && next.done === progress.done && next.total === progress.total)) return;
  progress = next;
  for (const listener of [...listeners]) listener();
}
