// The shop gallery browser is the gallery page's panel; the frame embeds it by name. Looked up
// through the bundler so the frame builds before and after the panel exists.
import type { ComponentType } from 'react';

export interface GalleryBrowserProps {
  rootPath?: string;
  activeTab?: 'gallery' | 'materials' | 'works' | 'other';
  currentFunctionDir?: string;
  height?: number | string;
  onSendToReference?: (url: string, ...rest: unknown[]) => void;
  [key: string]: unknown;
}

type PanelModule = { GlobalGalleryPanel?: ComponentType<GalleryBrowserProps>; default?: ComponentType<GalleryBrowserProps> };

const modules = import.meta.glob<PanelModule>('../../pages/**/GlobalGalleryPanel.tsx', { eager: true });

export const GlobalGalleryPanel: ComponentType<GalleryBrowserProps> | undefined = Object.values(modules)
  .map((m) => m.GlobalGalleryPanel ?? m.default)
  .find((c): c is ComponentType<GalleryBrowserProps> => typeof c === 'function' || (typeof c === 'object' && c !== null));

export function GalleryBrowser(props: GalleryBrowserProps) {
  if (GlobalGalleryPanel) return <GlobalGalleryPanel {...props} />;
  return (
    <div
      data-testid="gallery-browser-missing"
      style={{ height: props.height ?? 320, display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#999' }}
    >
      店铺图库面板尚未接入
    </div>
  );
}
