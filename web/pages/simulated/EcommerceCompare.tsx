// 对比图: before/after, top/bottom, four- and nine-grid layouts with a caption per slot.
import { Button, Image, Input, Radio, Space, Typography } from 'antd';
import { useState } from 'react';
import { resetPage, usePageMemory } from '../../shell/pageMemory';
import { toast } from '../../kits/generation/toast';
import { COMPARE_HELP } from './helpTexts';
import { SimulatedLayout, galleryFile } from './SimulatedLayout';
import { isImage, readSession, saveShownToWorks, simulatedWait, stageUpload, writeSession } from './shared';
import { useImageIntake, useSessionImage } from './useStagedImages';
import { fileToPngDataUrl } from '../../services/files/imageExif';

const PAGE_KEY = 'compare';
const SLOTS_KEY = 'compare:slotImages';
const RESULT_KEY = 'compare:resultImage';

export const COMPARE_LAYOUTS: Record<string, { label: string; cols: number; slots: { key: string; label: string }[] }> = {
  'left-right': { label: '左右对比', cols: 2, slots: [{ key: 'before', label: '处理前' }, { key: 'after', label: '处理后' }] },
  'top-bottom': { label: '上下对比', cols: 1, slots: [{ key: 'top', label: '上方图' }, { key: 'bottom', label: '下方图' }] },
  'four-grid': { label: '四宫格', cols: 2, slots: ['a', 'b', 'c', 'd'].map((k) => ({ key: k, label: `图${k.toUpperCase()}` })) },
  'nine-grid': { label: '九宫格', cols: 3, slots: Array.from({ length: 9 }, (_, i) => ({ key: String(i + 1), label: `图${i + 1}` })) },
};

export function EcommerceCompare() {
  const [layout, setLayout] = useState('left-right');
  const [slotLabels, setSlotLabels] = useState<Record<string, string>>({});
  const [generating, setGenerating] = useState(false);
  usePageMemory(PAGE_KEY, { layout: [layout, setLayout], slotLabels: [slotLabels, setSlotLabels] });
  const [slotImages, setSlotImagesState] = useState<Record<string, string>>(() => readSession(SLOTS_KEY, {}));
  const [result, setResult] = useSessionImage(RESULT_KEY);
  const { rootPath } = useImageIntake(PAGE_KEY, '商品对比');
  const slots = COMPARE_LAYOUTS[layout].slots;

  const setSlotImages = (next: Record<string, string>) => {
    setSlotImagesState(next);
    writeSession(SLOTS_KEY, next);
  };

  const stage = async (file: File): Promise<string> => {
    try {
      const url = await stageUpload(file, rootPath, PAGE_KEY, '商品对比');
      if (!url.startsWith('blob:')) return url;
    } catch (e) {
      console.warn('[商品对比] 图片落盘失败，用 data url 兜底:', e);
    }
    return fileToPngDataUrl(file, 2048);
  };

  const fill = async (key: string, label: string, file: File | undefined) => {
    if (!isImage(file)) {
      toast('error', '只能上传图片文件');
      return;
    }
    const url = await stage(file);
    setSlotImages({ ...slotImages, [key]: url });
    toast('success', `${label} 图片上传成功`);
  };

  const chooseLayout = (next: string) => {
    setLayout(next);
    setSlotImages({});
    setResult('');
  };

  const run = async () => {
    const first = slots.map((s) => slotImages[s.key]).find(Boolean);
    if (!first) {
      toast('warning', '请至少上传一张对比图片');
      return;
    }
    setGenerating(true);
    await simulatedWait(2500);
    setResult(first);
    setGenerating(false);
    toast('success', '对比图生成成功！');
  };

  const reset = () => {
    setLayout('left-right');
    setSlotLabels({});
    setSlotImages({});
    setResult('');
    setGenerating(false);
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [SLOTS_KEY, RESULT_KEY] });
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div>对比布局</div>
      <Radio.Group value={layout} onChange={(e) => chooseLayout(e.target.value)}>
        {Object.entries(COMPARE_LAYOUTS).map(([k, v]) => (
          <Radio.Button key={k} value={k}>
            {v.label}
          </Radio.Button>
        ))}
      </Radio.Group>
      <div style={{ display: 'grid', gridTemplateColumns: `repeat(${Math.min(3, COMPARE_LAYOUTS[layout].cols || 1)}, 1fr)`, gap: 8 }}>
        {slots.map((s) => (
          <div key={s.key} style={{ border: '1px solid #f0f0f0', borderRadius: 6, padding: 6 }}>
            <div style={{ fontSize: 12, marginBottom: 4 }}>{s.label}</div>
            <label style={{ display: 'block', cursor: 'pointer' }}>
              {slotImages[s.key] ? (
                <img src={slotImages[s.key]} alt={s.label} style={{ width: '100%', aspectRatio: '1 / 1', objectFit: 'cover' }} />
              ) : (
                <div style={{ aspectRatio: '1 / 1', border: '1px dashed #d9d9d9', display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#999' }}>上传</div>
              )}
              <input type="file" accept="image/*" hidden data-testid={`slot-${s.key}`} onChange={(e) => void fill(s.key, s.label, e.target.files?.[0])} />
            </label>
            <Input
              size="small"
              placeholder="标注文字"
              style={{ marginTop: 4 }}
              value={slotLabels[s.key] ?? ''}
              onChange={(e) => setSlotLabels({ ...slotLabels, [s.key]: e.target.value })}
            />
          </div>
        ))}
      </div>
    </Space>
  );
  const actions = (
    <Button type="primary" loading={generating} onClick={() => void run()}>
      生成对比图
    </Button>
  );

  const preview = result ? (
    <Space direction="vertical">
      <Image src={result} alt="对比图" style={{ maxHeight: 360 }} />
      <Button onClick={() => void saveShownToWorks(rootPath, result)}>保存到作品库</Button>
    </Space>
  ) : (
    <Typography.Text type="secondary">上传对比图片后点击「生成对比图」</Typography.Text>
  );

  return (
    <SimulatedLayout
      title="对比图"
      description="处理前后、款式差异、卖点对比，一张图说清楚。"
      tutorial="选择布局 → 在各槽位上传图片并填写标注 → 点击「生成对比图」。"
      help={COMPARE_HELP}
      galleryKey="duibitu-shengcheng"
      onReset={reset}
      busy={generating}
      statusText={`${COMPARE_LAYOUTS[layout].label} · 已上传 ${slots.filter((s) => slotImages[s.key]).length}/${slots.length}`}
      operation={operation}
      actions={actions}
      preview={preview}
      onGalleryImage={async (url) => {
        const empty = slots.find((s) => !slotImages[s.key]);
        if (!empty) return;
        let staged = url;
        try {
          staged = await stage(await galleryFile(url));
        } catch (e) {
          console.warn('[商品对比] 图片落盘失败，用 data url 兜底:', e);
        }
        setSlotImages({ ...slotImages, [empty.key]: staged });
        toast('success', `已添加到${empty.label}槽位`);
      }}
    />
  );
}

export default EcommerceCompare;
