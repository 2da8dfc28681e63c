export * from './analysisParser';
export * from './structuredAnalysis';
export * from './imageAnalyzeResult';
export * from './analysisPrompts';
export * from './useImageAnalyze';
export * from './numberedList';
