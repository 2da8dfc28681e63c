export * from './structures';
export * from './creativeControls';
export * from './directionInfo';
export * from './analysisText';
export * from './analysisPrompt';
export * from './posterPrompt';
