/** A document as export takes it. */
export interface ExportDocument {
  readonly title: string;
  readonly body: string;
}
