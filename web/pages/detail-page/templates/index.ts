export * from './drawerApi';
export * from './userTemplates';
export * from './drawerList';
export * from './colorFallbacks';
export * from './analysisTemplates';
export { TemplateDrawer, type TemplateDrawerProps } from './TemplateDrawer';
