export * from './analysisPrompt';
export * from './answer';
export * from './tryonPrompt';
