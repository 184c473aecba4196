import { type ContentTimings, contentWorkload } from './content';
import { withNativeDatabase } from './nativeDatabase';

// The content store's figures: the same workload through the store over native SQLite in this process
// is the baseline for the figures the owner-window runs brought back from Chromium and the shell.

function nativeContent(): Promise<ContentTimings> {
  return withNativeDatabase('tavrin-bench-content-', contentWorkload);
}

const OPERATIONS: [keyof ContentTimings, string][] = [
  ['search', 'search (10 hits)'], ['open', 'open, not cached'], ['openCached', 'open again, cached'], ['save', 'save'],
];

/** Runs the native baseline and prints it with every configuration whose timings carry `content`. */
export async function reportContent(measured: Record<string, object>): Promise<void> {
  const baseline = await nativeContent();
  const words = baseline.documentWords.toLocaleString('en');
  console.log(`\ncontent store: 10,000 documents (${(baseline.libraryCharacters / 1e6).toFixed(1)} million characters) searched; a document of ${words} words opened and saved`);
  console.log(['configuration'.padEnd(26), ...OPERATIONS.map(([, label]) => label.padStart(22))].join(''));
  const row = (name: string, timings: ContentTimings) => console.log([name.padEnd(26), ...OPERATIONS.map(([key]) => {
    const ratio = timings === baseline ? '' : ` (${(timings[key] / baseline[key]).toFixed(1)}x)`;
    return `${timings[key].toFixed(2)} ms${ratio}`.padStart(22);
  })].join(''));
  row('native SQLite', baseline);
  for (const [name, timings] of Object.entries(measured)) {
    if ('content' in timings) row(name, timings.content as ContentTimings);
  }
}
