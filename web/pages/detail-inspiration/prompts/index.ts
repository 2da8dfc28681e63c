export * from './analysisPrompt';
export * from './screenPrompt';
