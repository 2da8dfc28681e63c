export * from './transformSize';
export * from './replaceBoundary';
export * from './optimizationSentence';
export * from './pageEdit';
export * from './pageDrawingText';
export * from './pagePrompts';
