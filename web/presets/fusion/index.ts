export * from './vocabulary';
export * from './analysisRequest';
export * from './fusionPrompt';
