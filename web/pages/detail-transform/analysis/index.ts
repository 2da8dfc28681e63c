export * from './textRules';
export * from './normalize';
export * from './pageTitle';
export * from './readAnalysis';
export * from './sharedSummary';
export * from './analysisText';
export * from './systemPrompts';
export * from './referencePrompt';
