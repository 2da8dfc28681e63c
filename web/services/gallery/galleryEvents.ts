// The window event that tells every gallery view to reload.
export const GALLERY_UPDATED_EVENT = 'ambercove:gallery-updated';

export interface GalleryUpdatedDetail {
  rootPath: string;
  tab: string;
  category: string;
  path: string;
}

export function requestGalleryReload(detail: GalleryUpdatedDetail): void {
  if (typeof window === 'undefined' || typeof window.dispatchEvent !== 'function') return;
  window.dispatchEvent(new CustomEvent(GALLERY_UPDATED_EVENT, { detail }));
}
