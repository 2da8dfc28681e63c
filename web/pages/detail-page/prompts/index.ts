export * from './options';
export * from './superAnalysis';
export * from './directionBrief';
export * from './screenPrompt';
export * from './screenContext';
