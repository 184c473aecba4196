// Record shapes, payloads and checks of the library.
export * from './book';
export * from './document';
export * from './manuscriptSnapshot';
export * from './attachment';
export * from './documentTimestamp';
