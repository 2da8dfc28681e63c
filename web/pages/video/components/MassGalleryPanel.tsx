// The half-finished panel: the shop gallery opened on the video-set folder, where keyframes,
// clips, narrations and music of every video set lie, with the studio's hand-offs.
import { GalleryBrowser } from '../../generation/gallerySlot';
import { VIDEO_SET_FOLDER } from '../../../services/gallery/videoSetManifest';
import type { GalleryEntry } from '../../../services/gallery/listImages';

export interface MassGalleryPanelProps {
  rootPath: string;
  galleryRefreshKey: number;
  onSendToReference: (url: string) => void;
  onSendToBrandRef: (url: string) => void;
  onSendToVideoEditor: (entry: GalleryEntry) => void;
  onLoadVideoSet: (entry: GalleryEntry) => void;
}

export function MassGalleryPanel(p: MassGalleryPanelProps) {
  return (
    <GalleryBrowser
      key={`mass-${p.galleryRefreshKey}`}
      rootPath={p.rootPath}
      lockedTab="gallery"
      defaultCategory={VIDEO_SET_FOLDER}
      currentFunctionDir={VIDEO_SET_FOLDER}
      enableVideoSetVirtualCategory
      height={520}
      onSendToReference={p.onSendToReference}
      onSendToBrandRef={p.onSendToBrandRef}
      onSendToVideoEditor={p.onSendToVideoEditor}
      onLoadVideoSet={p.onLoadVideoSet}
    />
  );
}
