// What other pages use of the gallery: the grid, the per-entry menu and the
// inpaint dialog.
export { GalleryGrid, type GalleryGridProps } from './GalleryGrid';
export { galleryContextMenu, type GalleryMenuOptions } from './galleryContextMenu';
export { InpaintModal, type InpaintModalProps } from './inpaint/InpaintModal';
export { InpaintEditor, type InpaintEditorProps, type InpaintSaveResult } from './inpaint/InpaintEditor';
export { planInpaintSize } from './inpaint/inpaintPlan';
export { useGalleryImages } from './useGalleryImages';
