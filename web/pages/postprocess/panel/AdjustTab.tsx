// The panel's adjust tab: brightness, contrast and saturation previewed as a filter and saved
// as a filtered copy.
import { Button, Slider, Space } from 'antd';
import { useState } from 'react';
import { loadCanvasImage } from '../../../services/files/canvasImage';
import { adjustFilter, filteredCopy } from '../imageCut';
import { NoImage } from './PictureCanvas';
import type { PanelWork } from './usePanelImage';

export function AdjustTab({ current, work }: { current: string; work: PanelWork }) {
  const [b, setB] = useState(100);
  const [c, setC] = useState(100);
  const [s, setS] = useState(100);
  const { busy } = work;

  const saveAdjusted = () =>
    work.run(async () => {
      const img = await loadCanvasImage(current);
      const bytes = await filteredCopy(img, adjustFilter(b, c, s));
      await work.save([{ base: `调整_${Date.now()}`, bytes }]);
    }, '保存失败');

  return (
    <div>
      <div style={{ background: '#000', maxHeight: 512, display: 'flex', justifyContent: 'center' }}>
        {current ? <img src={current} alt="调整预览" style={{ maxHeight: 512, maxWidth: '100%', filter: adjustFilter(b, c, s) }} /> : <NoImage />}
      </div>
      <div>亮度</div>
      <Slider min={50} max={150} value={b} onChange={setB} />
      <div>对比度</div>
      <Slider min={50} max={150} value={c} onChange={setC} />
      <div>饱和度</div>
      <Slider min={0} max={200} value={s} onChange={setS} />
      <Space>
        <Button onClick={() => (setB(100), setC(100), setS(100))}>重置</Button>
        <Button type="primary" disabled={!current || busy} onClick={() => void saveAdjusted()}>
          {busy ? '保存中...' : '保存编辑'}
        </Button>
      </Space>
    </div>
  );
}
