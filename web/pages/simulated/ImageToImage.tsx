// 图生图: an original, optional style references and a kind of enhancement.
import { Button, Image, Radio, Select, Slider, Space, Typography } from 'antd';
import { useRef, useState } from 'react';
import { resetPage, usePageMemory } from '../../shell/pageMemory';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { toast } from '../../kits/generation/toast';
import { IMAGE_TO_IMAGE_HELP } from './helpTexts';
import { SimulatedLayout } from './SimulatedLayout';
import { isImage, readSession, saveShownToWorks, simulatedWait, stageUpload, writeSession } from './shared';
import { useImageIntake } from './useStagedImages';

const PAGE_KEY = 'image-to-image';
const IMAGES_KEY = 'image-to-image:images';

export const ENHANCE_TYPES = [
  { value: 'upscale', label: '画质增强', hint: '提升图片清晰度和质量' },
  { value: 'style', label: '风格迁移', hint: '将图片转换为不同风格' },
  { value: 'inpaint', label: '局部重绘', hint: '修改图片特定区域' },
  { value: 'outpaint', label: '画面扩展', hint: '向外扩展图片内容' },
];
export const PRESET_STYLES = [
  { value: 'none', label: '无' },
  { value: 'vivid', label: 'vivid增强' },
  { value: 'natural', label: '自然' },
  { value: 'anime', label: '动漫' },
  { value: 'film', label: '胶片' },
  { value: 'portrait', label: '人像优化' },
];

interface Ref {
  id: string;
  url: string;
}

export function ImageToImage() {
  const [selectedReference, setSelectedReference] = useState<string | null>(null);
  const [enhanceType, setEnhanceType] = useState('upscale');
  const [styleStrength, setStyleStrength] = useState(50);
  const [presetStyle, setPresetStyle] = useState('none');
  const [generating, setGenerating] = useState(false);
  const [resultImage, setResultImage] = useState('');
  usePageMemory(PAGE_KEY, {
    selectedReference: [selectedReference, setSelectedReference],
    enhanceType: [enhanceType, setEnhanceType],
    styleStrength: [styleStrength, setStyleStrength],
    presetStyle: [presetStyle, setPresetStyle],
    resultImage: [resultImage, setResultImage],
  });
  const stored = readSession<{ originalImage?: string; referenceImages?: Ref[] }>(IMAGES_KEY, {});
  const [original, setOriginalState] = useState(stored.originalImage ?? '');
  const [refs, setRefsState] = useState<Ref[]>(stored.referenceImages ?? []);
  const { rootPath } = useImageIntake(PAGE_KEY, '图生图');
  const originalInput = useRef<HTMLInputElement | null>(null);
  const refInput = useRef<HTMLInputElement | null>(null);

  const persist = (o: string, r: Ref[]) => writeSession(IMAGES_KEY, { originalImage: o.startsWith('blob:') ? '' : o, referenceImages: r.filter((x) => !x.url.startsWith('blob:')) });
  const setOriginal = (o: string) => {
    setOriginalState(o);
    persist(o, refs);
  };
  const setRefs = (r: Ref[]) => {
    setRefsState(r);
    persist(original, r);
  };

  /** Uploads and stages one file; the upload's address is kept when staging fails. */
  const upload = async (file: File | undefined, kind: 'product' | 'style'): Promise<string | null> => {
    if (!isImage(file)) {
      toast('error', '只能上传图片文件');
      return null;
    }
    const up = await uploadReferenceImage(file, kind);
    if (!up.success) {
      console.error('[图生图] 上传失败:', up.error);
      toast('error', '上传失败，请重试');
      return null;
    }
    try {
      return await stageUpload(file, rootPath, PAGE_KEY, '图生图');
    } catch (e) {
      console.warn('[图生图] 落盘失败，保留原始地址:', e);
      return up.image.url;
    }
  };

  const run = async () => {
    if (!original) {
      toast('warning', '请先上传原图');
      return;
    }
    const stillShown = sameRound(PAGE_KEY);
    setGenerating(true);
    await simulatedWait(3000);
    // a reset meanwhile has emptied the page: the run shows nothing there
    if (!stillShown()) return;
    setResultImage(refs.find((r) => r.id === selectedReference)?.url ?? original);
    setGenerating(false);
    toast('success', '图片强化成功！');
  };

  const reset = () => {
    startOver(PAGE_KEY);
    setOriginalState('');
    setRefsState([]);
    setSelectedReference(null);
    setEnhanceType('upscale');
    setStyleStrength(50);
    setPresetStyle('none');
    setResultImage('');
    setGenerating(false);
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [IMAGES_KEY] });
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div>原图</div>
      <div role="button" tabIndex={0} onClick={() => originalInput.current?.click()} style={{ width: 160, height: 160, border: '1px dashed #d9d9d9', borderRadius: 6, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', overflow: 'hidden' }}>
        {original ? <img src={original} alt="原图" style={{ width: '100%', height: '100%', objectFit: 'cover' }} /> : '上传原图'}
      </div>
      <input
        ref={originalInput}
        type="file"
        accept="image/*"
        hidden
        data-testid="i2i-original"
        onChange={async (e) => {
          const url = await upload(e.target.files?.[0], 'product');
          if (url) {
            setOriginal(url);
            toast('success', '图片上传成功');
          }
        }}
      />
      <div>强化类型</div>
      <Radio.Group value={enhanceType} onChange={(e) => setEnhanceType(e.target.value)}>
        {ENHANCE_TYPES.map((t) => (
          <Radio.Button key={t.value} value={t.value} title={t.hint}>
            {t.label}
          </Radio.Button>
        ))}
      </Radio.Group>
      <Typography.Text type="secondary">{ENHANCE_TYPES.find((t) => t.value === enhanceType)?.hint}</Typography.Text>
      <Space>
        <span>预设风格</span>
        <Select aria-label="预设风格" style={{ width: 140 }} value={presetStyle} onChange={setPresetStyle} options={PRESET_STYLES} />
      </Space>
      <div>风格强度 {styleStrength}%</div>
      <Slider min={0} max={100} value={styleStrength} onChange={setStyleStrength} />
      <div>参考图（点击选中）</div>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
        {refs.map((r) => (
          <img
            key={r.id}
            src={r.url}
            alt="参考图"
            onClick={() => setSelectedReference(selectedReference === r.id ? null : r.id)}
            style={{ width: 80, height: 80, objectFit: 'cover', borderRadius: 4, cursor: 'pointer', outline: selectedReference === r.id ? '3px solid #1677ff' : 'none' }}
          />
        ))}
        <Button style={{ width: 80, height: 80 }} onClick={() => refInput.current?.click()}>
          添加
        </Button>
      </div>
      <input
        ref={refInput}
        type="file"
        accept="image/*"
        hidden
        data-testid="i2i-reference"
        onChange={async (e) => {
          const url = await upload(e.target.files?.[0], 'style');
          if (url) {
            setRefs([...refs, { id: `ref_${Date.now()}`, url }]);
            toast('success', '参考图上传成功');
          }
        }}
      />
    </Space>
  );
  const actions = (
    <Button type="primary" loading={generating} onClick={() => void run()}>
      强化生成
    </Button>
  );

  const preview = resultImage ? (
    <Space direction="vertical">
      <Image src={resultImage} alt="强化结果" style={{ maxHeight: 360 }} />
      <Button onClick={() => void saveShownToWorks(rootPath, resultImage)}>保存到作品库</Button>
    </Space>
  ) : (
    <Typography.Text type="secondary">上传原图后点击「强化生成」</Typography.Text>
  );

  return (
    <SimulatedLayout
      title="图生图"
      description="以原图为基础，画质增强、风格迁移、局部重绘与画面扩展。"
      tutorial="上传原图 → 选择强化类型与风格 → 点击「强化生成」。"
      help={IMAGE_TO_IMAGE_HELP}
      galleryKey="tuzhuan-tu"
      onReset={reset}
      busy={generating}
      statusText={`${ENHANCE_TYPES.find((t) => t.value === enhanceType)?.label} · 风格强度 ${styleStrength}%`}
      operation={operation}
      actions={actions}
      preview={preview}
      onGalleryImage={(url) => {
        setRefs([...refs, { id: `gallery_${Date.now()}`, url }]);
        toast('success', '已添加到参考图');
      }}
    />
  );
}

export default ImageToImage;
