export * from './promptVocabulary';
export * from './fontConfig';
