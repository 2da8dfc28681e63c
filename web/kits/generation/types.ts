// The shared advanced options and their prompt builders, under the name the pages import.
export * from './advancedOptions';
export { AdvancedOptionsPanel } from './AdvancedOptionsPanel';
export { ScaleReferencePicker } from './ScaleReferencePicker';
