export * from './vocabulary';
export * from './types';
export * from './mainImagePrompt';
export * from './autoChoices';
export * from './analysisRequest';
