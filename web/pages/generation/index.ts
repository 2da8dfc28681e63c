export * from './types';
export * from './EcommerceLayout';
export * from './GlobalSizeSelector';
export * from './ModelSizeOptions';
export * from './ParameterSection';
export * from './FontTemplateSelector';
export { DEFAULT_FONT_CONFIG, FONT_CATEGORY_PRESETS, FONT_STYLE_PRESETS, type FontConfig } from '../../presets/fontConfig';
