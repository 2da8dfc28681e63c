// "/gallery": the function images of the current shop.
import { FUNCTION_REGISTRY } from '../../services/files/functionRegistry';
import { LibraryPage } from './LibraryPage';

export function GalleryFeature() {
  return <LibraryPage testId="gallery-feature-page" heading="功能库" folderHint="gallery/ 目录" tab="gallery" needsShop defaultCategory={FUNCTION_REGISTRY[0].galleryDir} />;
}

export default GalleryFeature;
