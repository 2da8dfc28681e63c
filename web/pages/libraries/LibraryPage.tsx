// The frame of the three library pages: a heading, a one-line guide and the gallery panel
// fixed to one library, with its hand-offs connected to the free-drawing page.
import type { ReactNode } from 'react';
import { App as AntApp, Button, Empty, Typography } from 'antd';
import { useNavigate } from 'react-router-dom';
import { useReferenceImageStore, useStore } from '../../shell/store';
import { GlobalGalleryPanel } from '../gallery/GlobalGalleryPanel';
import type { PanelTab } from '../../kits/gallery/galleryConstants';
import { handOverAsset } from '../all-power-drawing/state';

const DRAWING = '/all-power-drawing';
const GUIDE_TAIL = '）· 双击文件夹进入子目录，拖拽图片到文件夹移动，空白处右键导入/添加文件夹';

export interface LibraryPageProps {
  heading: ReactNode;
  folderHint: string;
  tab: PanelTab;
  needsShop: boolean;
  defaultCategory?: string;
  testId: string;
}

export function LibraryPage({ heading, folderHint, tab, needsShop, defaultCategory, testId }: LibraryPageProps) {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const shop = useStore((s) => s.currentProject);
  const addReference = useReferenceImageStore((s) => s.addReference);
  const hasShop = !!shop?.rootPath;

  // The picture goes into the shared reference store and into the references the free-drawing
  // page opens with, which it reads from its own memory.
  const toDrawing = (url: string, text: string) => {
    addReference({ id: `ref-${Date.now()}`, url, type: 'product', weight: 1, matchedText: '' });
    if (!handOverAsset(url)) message.warning('参考图最多10张');
    navigate(DRAWING);
    message.success(text);
  };

  return (
    <div data-testid={testId} style={{ padding: 24, minHeight: 'calc(100vh - 120px)' }}>
      <Typography.Title level={3} style={{ marginTop: 0 }}>
        {heading}
      </Typography.Title>
      <Typography.Paragraph type="secondary">{guide(tab, hasShop ? folderHint : '请先选择店铺')}</Typography.Paragraph>
      {needsShop && !hasShop ? (
        <Empty description="请先选择店铺">
          <Button type="primary" onClick={() => navigate('/projects')}>
            前往店铺列表
          </Button>
        </Empty>
      ) : (
        <GlobalGalleryPanel
          rootPath={shop?.rootPath ?? ''}
          lockedTab={tab}
          activeTab={tab}
          defaultCategory={defaultCategory}
          height="calc(100vh - 260px)"
          onSendToReference={(url) => toDrawing(url, '已发送到参考图，跳转到全能绘图')}
          onEditImage={(url) => toDrawing(url, '已跳转到全能绘图')}
          onSendToPostProcess={(url) => toDrawing(url, '已跳转到全能绘图')}
        />
      )}
    </div>
  );
}

function guide(tab: PanelTab, bracket: string): string {
  const head = tab === 'gallery' ? '浏览各功能生成的图片（' : tab === 'works' ? '浏览和管理店铺本地作品目录（' : '管理店铺素材（';
  return head + bracket + GUIDE_TAIL;
}

export default LibraryPage;
