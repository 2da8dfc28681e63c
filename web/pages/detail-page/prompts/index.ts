export * from './options';
export * from './superAnalysis';
export * from './directionBrief';
export * from './screenPrompt';
