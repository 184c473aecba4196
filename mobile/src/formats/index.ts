// The structured writing types: formats, models and operations.
export * from './writingTypes';
export * from './scheduler';
export * from './timeline';
export * from './cardDocument';
export * from './cast';
export * from './castGraph';
export * from './castOperations';
export * from './world';
export * from './diary';
export * from './recognizeWritingType';
export * from './typedReading';
