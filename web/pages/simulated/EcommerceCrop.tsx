// 画面裁剪: pick a platform size, a ratio or a free size for a product picture.
import { Button, Checkbox, Image, InputNumber, Radio, Select, Space, Typography } from 'antd';
import { useState } from 'react';
import { usePageMemory } from '../../shell/pageMemory';
import { CROP_HELP } from './helpTexts';
import { DropBox, SimulatedLayout } from './SimulatedLayout';
import { ResultImage, UploadButton, useSingleImageTool } from './singleImageTool';

const PAGE_KEY = 'crop';

export const CROP_PLATFORMS = [
  { key: 'taobao', label: '淘宝主图', w: 750, h: 750 },
  { key: 'jd', label: '京东主图', w: 800, h: 800 },
  { key: 'douyin', label: '抖音视频封面', w: 1080, h: 1920 },
  { key: 'xiaohongshu', label: '小红书封面', w: 1242, h: 1660 },
  { key: 'pinduoduo', label: '拼多多主图', w: 800, h: 800 },
];
const RATIOS = [
  { value: 1, label: '1:1' },
  { value: 3 / 4, label: '3:4' },
  { value: 4 / 3, label: '4:3' },
  { value: 9 / 16, label: '9:16' },
  { value: 16 / 9, label: '16:9' },
];

export function EcommerceCrop() {
  const { original, result, generating, take, takeFromGallery, run, resetImages } = useSingleImageTool({ pageKey: PAGE_KEY, logTag: '画面裁剪', runMs: 1000, doneText: '裁剪完成！' });
  const [cropMode, setCropMode] = useState<'free' | 'fixed' | 'platform'>('platform');
  const [aspectRatio, setAspectRatio] = useState(1);
  const [customWidth, setCustomWidth] = useState(800);
  const [customHeight, setCustomHeight] = useState(800);
  const [lockRatio, setLockRatio] = useState(true);
  const [selectedPlatform, setSelectedPlatform] = useState<string | undefined>(undefined);
  usePageMemory(PAGE_KEY, {
    cropMode: [cropMode, setCropMode],
    aspectRatio: [aspectRatio, setAspectRatio],
    customWidth: [customWidth, setCustomWidth],
    customHeight: [customHeight, setCustomHeight],
    lockRatio: [lockRatio, setLockRatio],
    selectedPlatform: [selectedPlatform, setSelectedPlatform],
  });

  const choosePlatform = (key: string) => {
    const p = CROP_PLATFORMS.find((x) => x.key === key)!;
    setSelectedPlatform(key);
    setCustomWidth(p.w);
    setCustomHeight(p.h);
    setAspectRatio(p.w / p.h);
  };

  const setWidth = (w: number) => {
    setCustomWidth(w);
    if (lockRatio && aspectRatio > 0) setCustomHeight(Math.round(w / aspectRatio));
  };

  const reset = () => {
    resetImages();
    setCropMode('platform');
    setAspectRatio(1);
    setCustomWidth(800);
    setCustomHeight(800);
    setLockRatio(true);
    setSelectedPlatform(undefined);
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <UploadButton hasImage={!!original} testId="crop-file" onFile={(f) => void take(f)} />
      <div>裁剪方式</div>
      <Radio.Group value={cropMode} onChange={(e) => setCropMode(e.target.value)}>
        <Radio.Button value="platform">平台预设</Radio.Button>
        <Radio.Button value="fixed">固定比例</Radio.Button>
        <Radio.Button value="free">自由裁剪</Radio.Button>
      </Radio.Group>
      {cropMode === 'platform' && (
        <Select
          aria-label="平台预设"
          placeholder="选择平台尺寸"
          style={{ width: '100%' }}
          value={selectedPlatform}
          onChange={choosePlatform}
          options={CROP_PLATFORMS.map((p) => ({ value: p.key, label: `${p.label} (${p.w}×${p.h})` }))}
        />
      )}
      {cropMode === 'fixed' && (
        <Select aria-label="裁剪比例" style={{ width: '100%' }} value={aspectRatio} onChange={setAspectRatio} options={RATIOS} />
      )}
      <Space>
        <span>宽</span>
        <InputNumber aria-label="宽" min={1} max={8192} value={customWidth} onChange={(v) => setWidth(Number(v) || 1)} />
        <span>高</span>
        <InputNumber aria-label="高" min={1} max={8192} value={customHeight} onChange={(v) => setCustomHeight(Number(v) || 1)} />
      </Space>
      <Checkbox checked={lockRatio} onChange={(e) => setLockRatio(e.target.checked)}>
        锁定比例
      </Checkbox>
    </Space>
  );
  const actions = (
    <Button type="primary" loading={generating} onClick={() => void run()}>
      裁剪图片
    </Button>
  );

  const preview = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <DropBox onFile={(f) => void take(f)}>
        {original ? <Image src={original} alt="原图" style={{ maxHeight: 300 }} /> : <Typography.Text type="secondary">点击左侧上传图片，或把图片拖到这里</Typography.Text>}
      </DropBox>
      <ResultImage title="裁剪结果" url={result} />
    </Space>
  );

  return (
    <SimulatedLayout
      title="画面裁剪"
      description="按电商平台规范裁剪商品图，主图、封面一步到位。"
      tutorial="上传图片 → 选择平台预设或比例 → 点击「裁剪图片」。"
      help={CROP_HELP}
      galleryKey="tupian-caijian"
      onReset={reset}
      busy={generating}
      statusText={`目标尺寸 ${customWidth}×${customHeight}`}
      operation={operation}
      actions={actions}
      preview={preview}
      onGalleryImage={takeFromGallery}
    />
  );
}

export default EcommerceCrop;
