// The frame of the simple workbench pages: the shared generation frame with the title icons,
// a short tutorial card, a status bar and the page's own gallery panel.
import { Alert, Tag } from 'antd';
import { useState, type ReactNode } from 'react';
import { useStore } from '../../shell/store';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { toast } from '../../kits/generation/toast';
import { TitleIcons, isImage } from './shared';

export interface SimulatedLayoutProps {
  title: string;
  description: string;
  tutorial: string;
  help: string;
  galleryKey: string;
  onReset: () => void;
  busy: boolean;
  statusText: string;
  operation: ReactNode;
  /** The page's main button, pinned under the operation panel. */
  actions?: ReactNode;
  preview: ReactNode;
  onGalleryImage?: (url: string) => void;
}

export function SimulatedLayout(p: SimulatedLayoutProps) {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  return (
    <EcommerceLayout
      title={p.title}
      titleExtra={<TitleIcons onReset={p.onReset} help={p.help} />}
      description={p.description}
      operationPanel={p.operation}
      actionArea={p.actions}
      previewPanel={p.preview}
      tutorialPanel={<Alert type="info" showIcon message="使用教程" description={p.tutorial} />}
      statusBar={
        <div data-testid="status-bar" style={{ display: 'flex', gap: 8, alignItems: 'center', fontSize: 12 }}>
          <Tag color={p.busy ? 'processing' : 'default'}>{p.busy ? '处理中' : '就绪'}</Tag>
          <span>{p.statusText}</span>
        </div>
      }
      rootPath={rootPath || undefined}
      hideMaterialsSection
      galleryPanel={
        rootPath ? (
          <GalleryBrowser rootPath={rootPath} activeTab="gallery" currentFunctionDir={p.galleryKey} height="35vh" onSendToReference={p.onGalleryImage} />
        ) : undefined
      }
    />
  );
}

/** A preview box that takes a dropped image file. */
export function DropBox({ children, onFile, minHeight = 320 }: { children: ReactNode; onFile: (f: File) => void; minHeight?: number }) {
  const [over, setOver] = useState(false);
  return (
    <div
      data-testid="drop-box"
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        const f = e.dataTransfer.files?.[0];
        if (!isImage(f)) toast('error', '只能拖入图片文件');
        else onFile(f);
      }}
      style={{ position: 'relative', minHeight, border: '1px dashed #d9d9d9', borderRadius: 8, display: 'flex', alignItems: 'center', justifyContent: 'center', background: '#fafafa' }}
    >
      {children}
      {over && (
        <div style={{ position: 'absolute', inset: 0, background: 'rgba(22,119,255,0.1)', display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#1677ff' }}>
          松开鼠标完成添加
        </div>
      )}
    </div>
  );
}

/** A gallery address as a file that can be staged into this page. */
export async function galleryFile(url: string): Promise<File> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const blob = await res.blob();
  return new File([blob], 'gallery-image.png', { type: blob.type || 'image/png' });
}
