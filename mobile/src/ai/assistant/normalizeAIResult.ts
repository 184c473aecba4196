// How an answer is shown and inserted: one plain fenced block unwrapped, trailing spaces and runs of
// blank lines trimmed.

const WHOLE_FENCE = /^```(?:markdown|md|text|plaintext)?[ ]*\n([\s\S]*)\n```$/i;

/** The answer text as the panel shows and inserts it. */
export function normalizeAIResult(text: string): string {
  let result = text.replace(/\r\n?/g, '\n').trim();
  const fenced = WHOLE_FENCE.exec(result);
  // Only a text that is one block: a fence closing inside the content means several blocks.
  if (fenced && !fenced[1].split('\n').some((line) => line.startsWith('```'))) result = fenced[1].trim();
  return result.replace(/[ \t]+$/gm, '').replace(/\n{4,}/g, '\n\n\n');
}
