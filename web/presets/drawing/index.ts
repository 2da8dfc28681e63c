export * from './viewSwitches';
export * from './refineSettings';
export * from './styleLibraries';