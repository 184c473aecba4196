// The CommonMark examples package, used as an outside corpus by the tests.
declare module 'commonmark-spec' {
  /** One example: its Markdown (tabs shown as "→"), the reference HTML, its section and number. */
  interface CommonMarkExample {
    markdown: string;
    html: string;
    section: string;
    number: number;
  }
  const corpus: { tests: CommonMarkExample[]; text: string };
  export default corpus;
}
