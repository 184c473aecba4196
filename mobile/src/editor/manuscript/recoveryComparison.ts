import { cutCodeUnits } from '@/formats/text';

/** How a recovery's text stands to the saved text, with the passages that differ. */
export interface RecoveryComparison {
  /** The recovery only adds to the saved text, so restoring it removes none of it. */
  readonly onlyAdds: boolean;
  /** The part of the saved text that differs, with a little of what comes before it. */
  readonly saved: string;
  /** The part of the recovery's text that differs, with the same lead. */
  readonly recovery: string;
}

// Characters of unchanged text shown before a differing passage, and the longest passage shown.
const LEAD = 40;
const PASSAGE = 200;

// True when every character of `part` appears in `whole` in the same order: `whole` is `part` with insertions.
function isSubsequence(part: string, whole: string): boolean {
  let at = 0;
  for (let index = 0; index < whole.length && at < part.length; index += 1) {
    if (whole[index] === part[at]) at += 1;
  }
  return at === part.length;
}

// `text` cut to `length` units, never between the halves of a surrogate pair, with "…" when cut.
function cut(text: string, length: number): string {
  return text.length <= length ? text : `${cutCodeUnits(text, length)}…`;
}

/**
 * Compares a recovery's body with the saved body: whether restoring it would remove saved text, and the two
 * differing passages (from the first difference to the last, with some text before) to show side by side.
 */
export function compareRecovery(saved: string, recovery: string): RecoveryComparison {
  let start = 0;
  while (start < saved.length && start < recovery.length && saved[start] === recovery[start]) start += 1;
  let end = 0;
  while (end < saved.length - start && end < recovery.length - start
    && saved[saved.length - 1 - end] === recovery[recovery.length - 1 - end]) end += 1;
  // The passages end at the end of a word, so that a changed word shows whole.
  while (end > 0 && !/\s/.test(saved[saved.length - end])) end -= 1;
  const savedPart = saved.slice(start, saved.length - end);
  const recoveryPart = recovery.slice(start, recovery.length - end);
  let from = Math.max(0, start - LEAD);
  if (/[\uDC00-\uDFFF]/.test(saved[from] ?? '')) from -= 1;
  const lead = `${from > 0 ? '…' : ''}${saved.slice(from, start)}`;
  return {
    onlyAdds: isSubsequence(savedPart, recoveryPart),
    saved: lead + cut(savedPart, PASSAGE),
    recovery: lead + cut(recoveryPart, PASSAGE),
  };
}
