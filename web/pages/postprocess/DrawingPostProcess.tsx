// The post-processing panel under the drawing pages' results: adjust, crop and cut a grid
// locally, then write the outputs into the shop's works or materials.

import { Button, Input, Space, Tabs } from 'antd';
import { useEffect, useState } from 'react';
import { toast } from '../../kits/generation/toast';
import { AdjustTab } from './panel/AdjustTab';
import { CropTab } from './panel/CropTab';
import { GridTab } from './panel/GridTab';
import { useCategoryConfirm } from './panel/useCategoryConfirm';
import { useNaturalImage, usePanelWork } from './panel/usePanelImage';

export interface DrawingPostProcessProps {
  imageUrl?: string;
  onImageChange?: (url: string) => void;
  projectRootPath?: string | null;
  saveType?: string;
}

export function DrawingPostProcess({ imageUrl, onImageChange, projectRootPath, saveType = 'work' }: DrawingPostProcessProps) {
  const [current, setCurrent] = useState<string>(imageUrl ?? '');
  const [urlInput, setUrlInput] = useState('');
  const [tab, setTab] = useState('adjust');
  const [zoom, setZoom] = useState(false);
  const { confirm, dialog } = useCategoryConfirm();
  const natural = useNaturalImage(current || undefined);

  useEffect(() => {
    if (imageUrl !== undefined) setCurrent(imageUrl);
  }, [imageUrl]);

  const setImage = (url: string) => {
    setCurrent(url);
    onImageChange?.(url);
  };
  const work = usePanelWork({ projectRootPath, saveType, confirmCategory: confirm, setImage });

  const loadUrl = () => urlInput.trim() && setImage(urlInput.trim());
  const loadLocal = (file: File | undefined) => {
    if (!file) return;
    setImage(URL.createObjectURL(file));
    toast('success', '图片已加载到预览框');
  };

  return (
    <div data-testid="drawing-post-process">
      {dialog}
      <Space.Compact style={{ width: '100%', marginBottom: 8 }}>
        <Input placeholder="输入图片 URL 并回车加载..." value={urlInput} onChange={(e) => setUrlInput(e.target.value)} onPressEnter={loadUrl} />
        <Button onClick={loadUrl}>加载URL</Button>
        <Button onClick={() => document.getElementById('dpp-local-file')?.click()}>本地图片</Button>
      </Space.Compact>
      <input id="dpp-local-file" type="file" accept="image/*" hidden onChange={(e) => loadLocal(e.target.files?.[0])} />
      <Tabs
        activeKey={tab}
        onChange={setTab}
        tabBarExtraContent={
          <Button size="small" disabled={!current} onClick={() => setZoom(true)}>
            放大查看
          </Button>
        }
        items={[
          { key: 'adjust', label: '调整', children: <AdjustTab current={current} work={work} /> },
          { key: 'crop', label: '裁切', children: <CropTab current={current} natural={natural} work={work} /> },
          { key: 'grid', label: '宫格', children: <GridTab current={current} natural={natural} work={work} saveType={saveType} /> },
        ]}
      />
      {zoom && (
        <div
          role="dialog"
          onClick={() => setZoom(false)}
          style={{ position: 'fixed', inset: 0, background: 'rgba(0,0,0,0.9)', zIndex: 3000, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        >
          <span style={{ position: 'absolute', top: 16, right: 24, color: '#fff', fontSize: 24, cursor: 'pointer' }}>✕</span>
          <img src={current} alt="放大查看" style={{ maxWidth: '95%', maxHeight: '95%' }} />
        </div>
      )}
    </div>
  );
}
