export * from './structures';
export * from './creativeControls';