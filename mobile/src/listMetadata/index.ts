// The list summary of a document body: writing type, preview text, type summary and representative image.
export * from './listMetadata';
