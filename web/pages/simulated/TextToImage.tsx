// 文生图: prompt, style, size and up to ten typed references.
import { Button, Image, Input, Select, Slider, Space, Typography } from 'antd';
import { useRef, useState } from 'react';
import { resetPage, usePageMemory } from '../../shell/pageMemory';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { toast } from '../../kits/generation/toast';
import { TEXT_TO_IMAGE_HELP } from './helpTexts';
import { SimulatedLayout } from './SimulatedLayout';
import { PLACEHOLDER_IMAGE, downloadShown, isImage, readSession, saveShownToWorks, simulatedWait, stageUpload, writeSession } from './shared';
import { useImageIntake } from './useStagedImages';

const PAGE_KEY = 'text-to-image';
const IMAGES_KEY = 'text-to-image:images';
const MAX_REFS = 10;

export const T2I_STYLES = ['写实摄影', '动漫风格', '油画质感', '水彩画', '素描风格', '3D渲染', '赛博朋克', '复古胶片'];
export const T2I_SIZES = [
  { value: '1:1', label: '1:1 (方形)' },
  { value: '3:4', label: '3:4 (竖版)' },
  { value: '4:3', label: '4:3 (横版)' },
  { value: '9:16', label: '9:16 (手机)' },
  { value: '16:9', label: '16:9 (宽屏)' },
];
const REF_TYPES = [
  { value: 'style', label: '风格' },
  { value: 'product', label: '产品' },
  { value: 'composition', label: '构图' },
];

interface Ref {
  id: string;
  url: string;
  type: string;
  weight: number;
  name: string;
}

export function TextToImage() {
  const [prompt, setPrompt] = useState('');
  const [negativePrompt, setNegativePrompt] = useState('');
  const [style, setStyle] = useState('realistic');
  const [size, setSize] = useState('1:1');
  const [styleStrength, setStyleStrength] = useState(50);
  const [generating, setGenerating] = useState(false);
  usePageMemory(PAGE_KEY, {
    prompt: [prompt, setPrompt],
    negativePrompt: [negativePrompt, setNegativePrompt],
    style: [style, setStyle],
    size: [size, setSize],
    styleStrength: [styleStrength, setStyleStrength],
  });
  const stored = readSession<{ referenceImages?: Ref[]; resultImage?: string }>(IMAGES_KEY, {});
  const [refs, setRefsState] = useState<Ref[]>(stored.referenceImages ?? []);
  const [result, setResultState] = useState(stored.resultImage ?? '');
  const { rootPath } = useImageIntake(PAGE_KEY, '文生图');
  const input = useRef<HTMLInputElement | null>(null);

  const persist = (r: Ref[], res: string) => writeSession(IMAGES_KEY, { referenceImages: r.filter((x) => !x.url.startsWith('blob:')), resultImage: res });
  const setRefs = (r: Ref[]) => {
    setRefsState(r);
    persist(r, result);
  };
  const setResult = (res: string) => {
    setResultState(res);
    persist(refs, res);
  };

  const addFiles = async (files: File[]) => {
    let list = [...refs];
    for (const file of files) {
      if (!isImage(file)) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (list.length >= MAX_REFS) {
        toast('warning', '最多支持10张参考图');
        break;
      }
      const up = await uploadReferenceImage(file, 'product');
      if (!up.success) {
        toast('error', up.error || '上传失败，请重试');
        continue;
      }
      const url = await stageUpload(file, rootPath, PAGE_KEY, '文生图').catch(() => up.image.url);
      list = [...list, { id: up.image.id, url, type: 'product', weight: 0.7, name: file.name }];
      toast('success', '参考图上传成功');
    }
    setRefs(list);
  };

  const run = async () => {
    if (!prompt.trim() && refs.length === 0) {
      toast('warning', '请输入提示词或添加参考图');
      return;
    }
    const stillShown = sameRound(PAGE_KEY);
    setGenerating(true);
    await simulatedWait(3000);
    // a reset meanwhile has emptied the page: the run shows nothing there
    if (!stillShown()) return;
    setResult(refs[0]?.url ?? PLACEHOLDER_IMAGE);
    setGenerating(false);
    toast('success', '图片生成成功！');
  };

  const reset = () => {
    startOver(PAGE_KEY);
    setPrompt('');
    setNegativePrompt('');
    setStyle('realistic');
    setSize('1:1');
    setStyleStrength(50);
    setRefsState([]);
    setResultState('');
    setGenerating(false);
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [IMAGES_KEY] });
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div>提示词</div>
      <Input.TextArea aria-label="提示词" rows={4} value={prompt} onChange={(e) => setPrompt(e.target.value)} placeholder="描述你想要的画面：主体、场景、光线、色调、构图" />
      <div>负面提示词</div>
      <Input.TextArea aria-label="负面提示词" rows={2} value={negativePrompt} onChange={(e) => setNegativePrompt(e.target.value)} placeholder="不希望出现的内容，如：模糊、变形、水印" />
      <Space wrap>
        <span>画面风格</span>
        <Select
          aria-label="画面风格"
          style={{ width: 140 }}
          value={style === 'realistic' ? '写实摄影' : style}
          onChange={(v) => setStyle(v === '写实摄影' ? 'realistic' : v)}
          options={T2I_STYLES.map((s) => ({ value: s, label: s }))}
        />
        <span>尺寸</span>
        <Select aria-label="尺寸" style={{ width: 130 }} value={size} onChange={setSize} options={T2I_SIZES} />
      </Space>
      <div>风格强度 {styleStrength}%</div>
      <Slider min={0} max={100} value={styleStrength} onChange={setStyleStrength} />
      <div>参考图（{refs.length}/{MAX_REFS}）</div>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
        {refs.map((r) => (
          <div key={r.id} style={{ width: 88 }}>
            <img src={r.url} alt={r.name} style={{ width: 88, height: 88, objectFit: 'cover', borderRadius: 4 }} />
            <Select size="small" style={{ width: 88 }} value={r.type} onChange={(v) => setRefs(refs.map((x) => (x.id === r.id ? { ...x, type: v } : x)))} options={REF_TYPES} />
            <Button size="small" type="link" danger onClick={() => setRefs(refs.filter((x) => x.id !== r.id))}>
              移除
            </Button>
          </div>
        ))}
        {refs.length < MAX_REFS && (
          <Button style={{ width: 88, height: 88 }} onClick={() => input.current?.click()}>
            添加
          </Button>
        )}
      </div>
      <input ref={input} type="file" accept="image/*" multiple hidden data-testid="t2i-file" onChange={(e) => void addFiles(Array.from(e.target.files ?? []))} />
    </Space>
  );
  const actions = (
    <Button type="primary" loading={generating} onClick={() => void run()}>
      生成图片
    </Button>
  );

  const preview = result ? (
    <Space direction="vertical">
      <Image src={result} alt="生成结果" style={{ maxHeight: 360 }} />
      <Space>
        <Button onClick={() => void saveShownToWorks(rootPath, result)}>保存到作品库</Button>
        <Button onClick={() => void downloadShown(result, '文生图')}>下载</Button>
      </Space>
    </Space>
  ) : (
    <Typography.Text type="secondary">输入提示词或添加参考图后点击「生成图片」</Typography.Text>
  );

  return (
    <SimulatedLayout
      title="文生图"
      description="用文字描述画面，配合参考图把控风格、产品与构图。"
      tutorial="写提示词 → 选择风格与尺寸 → 可添加参考图 → 点击「生成图片」。"
      help={TEXT_TO_IMAGE_HELP}
      galleryKey="wen-shengtu"
      onReset={reset}
      busy={generating}
      statusText={`尺寸 ${size} · 参考图 ${refs.length} 张`}
      operation={operation}
      actions={actions}
      preview={preview}
      onGalleryImage={(url) => {
        if (refs.some((r) => r.url === url)) {
          toast('warning', '该图片已在参考图列表中');
          return;
        }
        if (refs.length >= MAX_REFS) {
          toast('warning', '最多支持10张参考图');
          return;
        }
        setRefs([...refs, { id: `gallery_${Date.now()}`, url, type: 'product', weight: 0.7, name: `图库图片_${refs.length + 1}` }]);
        toast('success', '已添加到参考图');
      }}
    />
  );
}

export default TextToImage;
