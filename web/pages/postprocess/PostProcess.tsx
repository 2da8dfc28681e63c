// 后期处理: one image to one of four processing endpoints, checked against platform rules and
// advertising-law words first; the newest eight results listed with their status.

import { CloseCircleFilled, LoadingOutlined, ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Empty, Image, Input, InputNumber, Space, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { http } from '../../shell/apiClient';
import { pageWriteAllowed, resetPage, usePageMemory } from '../../shell/pageMemory';
import { useStore } from '../../shell/store';
import { checkForbiddenWords } from '../../services/templates/prompts';
import { pollTask } from '../../services/tasks/pollTask';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { ParameterSection } from '../../kits/generation/ParameterSection';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { usePlatformRuleGate } from '../../kits/generation/PlatformRuleGate';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import {
  MAX_SOURCE_BYTES,
  POST_MODES,
  STATUS_TEXT,
  buildPostProcessRequest,
  extendSide,
  modeRow,
  originalSide,
  outpaintSize,
  pricedPostSubmission,
  pushResult,
  resultName,
  type Extends,
  type PostMode,
  type PostResult,
} from './postProcessPlan';
import { galleryUrlAsFile, isImageFile, persistableImageUrl } from './sourceImage';
import { failureText } from '../../kits/generation/sets/failureText';
import { priceLabel } from '../../kits/generation/priceLabel';
import { useSubmissionCost } from '../../services/tasks/pricing';

const PAGE_KEY = 'post-process';
const PREVIEW_KEY = 'pm_post-process_preview';
const NO_EXTEND: Extends = { left: 0, right: 0, top: 0, bottom: 0 };

const readPreview = () => {
  try {
    return sessionStorage.getItem(PREVIEW_KEY) ?? '';
  } catch {
    return '';
  }
};
const writePreview = (url: string) => {
  try {
    if (!url || url.startsWith('blob:')) sessionStorage.removeItem(PREVIEW_KEY);
    else if (pageWriteAllowed(PREVIEW_KEY)) sessionStorage.setItem(PREVIEW_KEY, url);
  } catch {
    /* storage full: the preview is simply not remembered */
  }
};

export function PostProcess() {
  const navigate = useNavigate();
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  // The drawing engine is an administrators' page; others would only be turned away there.
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const [mode, setMode] = useState<PostMode>('remove-bg');
  const [results, setResults] = useState<PostResult[]>([]);
  const [maskTool, setMaskTool] = useState<'rectangle' | 'brush'>('rectangle');
  const [extendLeft, setExtendLeft] = useState(0);
  const [extendRight, setExtendRight] = useState(0);
  const [extendTop, setExtendTop] = useState(0);
  const [extendBottom, setExtendBottom] = useState(0);
  const [originalResolution, setOriginalResolution] = useState({ width: 1024, height: 1024 });
  const [formValues, setFormValues] = useState<Record<string, string>>({ mode: 'remove-bg' });
  const [pendingSubmitValues, setPendingSubmitValues] = useState<Record<string, unknown> | null>(null);
  const [preview, setPreviewState] = useState<string>(readPreview);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const submitRun = useOneRun(PAGE_KEY, 'submit');
  const fileInput = useRef<HTMLInputElement | null>(null);
  const waiting = useRef(new Set<string>());
  const { gate, dialog } = usePlatformRuleGate();

  usePageMemory(PAGE_KEY, {
    mode: [mode, setMode],
    results: [results, setResults],
    pendingSubmitValues: [pendingSubmitValues, setPendingSubmitValues],
    maskTool: [maskTool, setMaskTool],
    extendLeft: [extendLeft, setExtendLeft],
    extendRight: [extendRight, setExtendRight],
    extendTop: [extendTop, setExtendTop],
    extendBottom: [extendBottom, setExtendBottom],
    originalResolution: [originalResolution, setOriginalResolution],
    formValues: [formValues, setFormValues],
  });

  const field = (name: string) => formValues[name] ?? '';
  const setField = (name: string, value: string) => setFormValues((v) => ({ ...v, [name]: value }));
  const setPreview = (url: string) => {
    setPreviewState((old) => {
      if (old.startsWith('blob:') && old !== url) URL.revokeObjectURL(old);
      return url;
    });
    writePreview(url);
    setField('imageUrl', url);
  };

  const extend: Extends = { left: extendLeft, right: extendRight, top: extendTop, bottom: extendBottom };
  const finalSize = outpaintSize(originalResolution, extend);
  const sceneWords = checkForbiddenWords(field('backgroundPrompt')).violations;
  const price = useSubmissionCost(pricedPostSubmission(mode, originalResolution, extend));

  // One waiter per pending item, also for items restored after a reload.
  const follow = useCallback((item: PostResult) => {
    const key = String(item.id);
    if (waiting.current.has(key)) return;
    waiting.current.add(key);
    setResults((list) => list.map((r) => (r.id === item.id ? { ...r, status: 'running' } : r)));
    void pollTask(item.id, { intervalMs: 3000 }).then((r) => {
      waiting.current.delete(key);
      if (r.success && r.imageUrls?.length) {
        setResults((list) => list.map((x) => (x.id === item.id ? { ...x, status: 'success', resultUrls: r.imageUrls ?? [] } : x)));
        toast('success', `${item.name} 生成完成`);
      } else {
        const error = r.error || '生成失败';
        setResults((list) => list.map((x) => (x.id === item.id ? { ...x, status: 'failed', error } : x)));
        toast('error', `${item.name} 生成失败: ${error}`);
      }
    });
  }, []);

  useEffect(() => {
    for (const r of results) if (r.status === 'queued' || r.status === 'running') follow(r);
  }, [results, follow]);

  const loadFile = async (file: File | undefined, fromDrop = false) => {
    if (!file) return;
    if (!isImageFile(file)) {
      toast('error', fromDrop ? '请拖入图片文件' : '请选择图片文件');
      return;
    }
    if (file.size > MAX_SOURCE_BYTES) {
      toast('error', '图片不能超过 20MB');
      return;
    }
    setPreview(await persistableImageUrl(file, rootPath, PAGE_KEY, 'PostProcess'));
  };

  const fromGallery = async (url: string) => {
    if (!url.startsWith('blob:')) {
      setPreview(url);
      return;
    }
    try {
      await loadFile(await galleryUrlAsFile(url));
    } catch (e) {
      console.warn('[PostProcess] 图库图片落盘失败:', e);
      toast('error', '图片读取失败，请重新选择');
    }
  };

  const removePreview = () => {
    setPreview('');
    try {
      sessionStorage.removeItem(PREVIEW_KEY);
    } catch {
      /* nothing stored */
    }
  };

  const validate = (): boolean => {
    const e: Record<string, string> = {};
    if (!field('imageUrl').trim()) e.imageUrl = '请输入图片URL';
    if (mode === 'background-replace' && !field('backgroundPrompt').trim()) e.backgroundPrompt = '请输入目标场景';
    if (mode === 'inpaint' && !field('maskPrompt').trim()) e.maskPrompt = '请输入重绘提示词';
    setErrors(e);
    return Object.keys(e).length === 0;
  };

  const send = (values: Record<string, string>, sendMode: PostMode) => submitRun.run(() => sendNow(values, sendMode));
  const sendNow = async (values: Record<string, string>, sendMode: PostMode) => {
    setPendingSubmitValues(null);
    if (sendMode === 'background-replace') {
      const words = checkForbiddenWords(values.backgroundPrompt).violations;
      if (words.length) toast('warning', `背景描述包含违规词：${words.join('、')}，请确认是否继续提交`);
    }
    const { path, body } = buildPostProcessRequest(sendMode, {
      imageUrl: values.imageUrl.trim(),
      backgroundPrompt: values.backgroundPrompt,
      maskPrompt: values.maskPrompt,
      userPrompt: values.userPrompt,
      extend,
      original: originalResolution,
    });
    try {
      const { data } = await http.post(path, body);
      const id = (data as { task_id?: number | string })?.task_id;
      if (id === undefined || id === null) throw new Error('提交失败');
      setResults((list) => {
        const name = resultName(values.resultName, list.length);
        toast('success', `${name} 已提交，处理中...`);
        return pushResult(list, { id, name, mode: sendMode, imageUrl: values.imageUrl, status: 'queued', resultUrls: [] });
      });
      setField('imageUrl', '');
    } catch (e) {
      toast('error', failureText(e, '提交失败'));
    }
  };

  const submit = async () => {
    if (!validate()) return;
    const row = modeRow(mode);
    const values = { ...formValues };
    setPendingSubmitValues(values);
    await gate({ ...row.ruleSize, rule_type: row.ruleType }, () => void send(values, mode));
  };

  const reset = () => {
    setMode('remove-bg');
    setResults([]);
    setMaskTool('rectangle');
    setExtendLeft(0);
    setExtendRight(0);
    setExtendTop(0);
    setExtendBottom(0);
    setOriginalResolution({ width: 1024, height: 1024 });
    setFormValues({ mode: 'remove-bg' });
    setPendingSubmitValues(null);
    setPreviewState('');
    setErrors({});
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [PREVIEW_KEY] });
  };

  const err = (name: string) => errors[name] && <div style={{ color: '#ff4d4f', fontSize: 12 }}>{errors[name]}</div>;

  const operationPanel = (
    <div>
      <ParameterSection title="处理模式">
        <Space wrap>
          {POST_MODES.map((m) => (
            <Button key={m.value} type={mode === m.value ? 'primary' : 'default'} onClick={() => (setMode(m.value), setField('mode', m.value))}>
              {m.label}
            </Button>
          ))}
        </Space>
      </ParameterSection>
      <ParameterSection title="基础参数">
        <div>图片URL</div>
        <Input aria-label="图片URL" placeholder="请输入图片地址" value={field('imageUrl')} onChange={(e) => setPreview(e.target.value)} />
        {err('imageUrl')}
        <div style={{ marginTop: 8 }}>结果命名</div>
        <Input aria-label="结果命名" placeholder="例如：主图优化版" value={field('resultName')} onChange={(e) => setField('resultName', e.target.value)} />
      </ParameterSection>
      {mode === 'background-replace' && (
        <ParameterSection title="目标场景">
          <Input aria-label="目标场景" placeholder="例如：海边、森林、城市街道" value={field('backgroundPrompt')} onChange={(e) => setField('backgroundPrompt', e.target.value)} />
          {err('backgroundPrompt')}
          {sceneWords.length > 0 && <Alert type="warning" showIcon style={{ marginTop: 8 }} message={`检测到违规词：${sceneWords.join('、')}`} />}
        </ParameterSection>
      )}
      {mode === 'inpaint' && (
        <ParameterSection title="重绘提示词">
          <Input.TextArea
            aria-label="重绘提示词"
            rows={3}
            placeholder="描述需要重绘的内容，如：把这件衣服换成红色"
            value={field('maskPrompt')}
            onChange={(e) => setField('maskPrompt', e.target.value)}
          />
          {err('maskPrompt')}
          <div style={{ marginTop: 8 }}>蒙版工具</div>
          <Space>
            <Button type={maskTool === 'rectangle' ? 'primary' : 'default'} onClick={() => setMaskTool('rectangle')}>
              矩形
            </Button>
            <Button type={maskTool === 'brush' ? 'primary' : 'default'} onClick={() => setMaskTool('brush')}>
              画笔
            </Button>
          </Space>
          <Typography.Paragraph type="secondary" style={{ margin: '4px 0' }}>
            {maskTool === 'rectangle' ? '矩形模式：鼠标拖拽绘制矩形重绘区域' : '画笔模式：鼠标涂抹绘制重绘区域，生成笔触数组'}
          </Typography.Paragraph>
          <div>蒙版说明</div>
          <Typography.Text type="secondary">蒙版格式：白底黑图 = 重绘区域（全黑部分将被AI重新生成），白图 = 保留不变</Typography.Text>
        </ParameterSection>
      )}
      {mode === 'outpaint' && (
        <ParameterSection title="扩展方向（像素）">
          <Space wrap>
            <InputNumber aria-label="←左" placeholder="←左" min={0} max={2048} value={extendLeft} onChange={(v) => setExtendLeft(extendSide(v))} />
            <InputNumber aria-label="→右" placeholder="→右" min={0} max={2048} value={extendRight} onChange={(v) => setExtendRight(extendSide(v))} />
            <InputNumber aria-label="↑上" placeholder="↑上" min={0} max={2048} value={extendTop} onChange={(v) => setExtendTop(extendSide(v))} />
            <InputNumber aria-label="↓下" placeholder="↓下" min={0} max={2048} value={extendBottom} onChange={(v) => setExtendBottom(extendSide(v))} />
          </Space>
          <div style={{ margin: '8px 0' }}>
            分辨率预览：原分辨率 {originalResolution.width}×{originalResolution.height} → 扩展后 {finalSize.width}×{finalSize.height}
          </div>
          <div>原图分辨率</div>
          <Space>
            <InputNumber
              aria-label="宽"
              placeholder="宽"
              min={256}
              max={4096}
              value={originalResolution.width}
              onChange={(v) => setOriginalResolution((o) => ({ ...o, width: originalSide(v) }))}
            />
            <InputNumber
              aria-label="高"
              placeholder="高"
              min={256}
              max={4096}
              value={originalResolution.height}
              onChange={(v) => setOriginalResolution((o) => ({ ...o, height: originalSide(v) }))}
            />
          </Space>
          <div style={{ marginTop: 8 }}>用户提示词</div>
          <Input aria-label="用户提示词" placeholder="扩展内容描述（选填）" value={field('userPrompt')} onChange={(e) => setField('userPrompt', e.target.value)} />
        </ParameterSection>
      )}
    </div>
  );
  const mainButtons = (
    <Space>
      <Button type="primary" loading={submitRun.busy} onClick={() => void submit()}>
        {priceLabel('开始处理', price)}
      </Button>
      {isAdmin && <Button onClick={() => navigate('/drawing-engine')}>返回绘图引擎</Button>}
    </Space>
  );

  const cover = (r: PostResult) => {
    if (r.status === 'success' && r.resultUrls[0]) return <Image src={r.resultUrls[0]} alt={r.name} style={{ width: '100%', aspectRatio: '1 / 1', objectFit: 'cover' }} />;
    if (r.status === 'failed') return <CloseCircleFilled style={{ fontSize: 28, color: '#ff4d4f' }} aria-label="failed" />;
    if (r.status === 'queued' || r.status === 'running') return <LoadingOutlined spin style={{ fontSize: 28 }} />;
    return <span>无预览</span>;
  };

  const previewPanel = (
    <div>
      <Card
        size="small"
        title="原图预览"
        extra={
          preview && (
            <Space>
              <Button size="small" onClick={() => fileInput.current?.click()}>
                替换
              </Button>
              <Button size="small" danger onClick={removePreview}>
                移除
              </Button>
            </Space>
          )
        }
      >
        <input ref={fileInput} type="file" accept="image/*" hidden data-testid="post-process-file" onChange={(e) => void loadFile(e.target.files?.[0])} />
        {preview ? (
          <div style={{ maxHeight: 320, display: 'flex', justifyContent: 'center' }}>
            <Image src={preview} alt="原图" style={{ maxHeight: 320, objectFit: 'contain' }} />
          </div>
        ) : (
          <div
            role="button"
            tabIndex={0}
            onClick={() => fileInput.current?.click()}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              void loadFile(e.dataTransfer.files?.[0], true);
            }}
            style={{ aspectRatio: '1 / 1', maxHeight: 320, border: '1px dashed #d9d9d9', borderRadius: 8, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', margin: '0 auto' }}
          >
            <div>点击选择图片 / 拖入图片 / 从右侧图库添加</div>
            <Typography.Text type="secondary">或在左侧表单输入图片 URL</Typography.Text>
          </div>
        )}
        {mode === 'inpaint' && <Typography.Paragraph type="secondary">局部重绘：白色区域保留，黑色区域重绘</Typography.Paragraph>}
        {mode === 'outpaint' && <Typography.Paragraph type="secondary">扩展画布：向选定方向扩展画面</Typography.Paragraph>}
      </Card>
      <Card size="small" title="处理结果" style={{ marginTop: 12 }}>
        {results.length === 0 ? (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无处理结果，提交任务后会显示在这里" />
        ) : (
          <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 8 }}>
            {results.map((r) => (
              <div key={String(r.id)} data-testid="post-result" style={{ border: '1px solid #f0f0f0', borderRadius: 6, padding: 6 }}>
                <div style={{ minHeight: 80, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>{cover(r)}</div>
                <div style={{ fontSize: 12, marginTop: 4 }}>{r.name}</div>
                <Space size={4}>
                  <Tag color={r.status === 'success' ? 'green' : r.status === 'failed' ? 'red' : 'blue'}>{STATUS_TEXT[r.status]}</Tag>
                  <span style={{ fontSize: 12 }}>{modeRow(r.mode).label}</span>
                </Space>
                {r.error && <div style={{ color: '#ff4d4f', fontSize: 12 }}>{r.error}</div>}
              </div>
            ))}
          </div>
        )}
      </Card>
    </div>
  );

  return (
    <>
      {dialog}
      <EcommerceLayout
        title="后期处理"
        titleExtra={
          <Tooltip title="刷新页面（回到初始状态）">
            <ReloadOutlined aria-label="刷新页面（回到初始状态）" onClick={reset} style={{ cursor: 'pointer' }} />
          </Tooltip>
        }
        description="支持抠图、背景替换、局部重绘和画布扩展，处理结果会直接进入下方结果列表。"
        featureTag="post-process"
        operationPanel={operationPanel}
        actionArea={mainButtons}
        previewPanel={previewPanel}
        rootPath={rootPath || undefined}
        hideMaterialsSection
        galleryPanel={
          rootPath ? (
            <GalleryBrowser rootPath={rootPath} activeTab="gallery" currentFunctionDir={modeRow(mode).galleryKey} height="40vh" onSendToPostProcess={(u: string) => void fromGallery(u)} />
          ) : undefined
        }
      />
    </>
  );
}

export default PostProcess;
