// 全能绘图: a free prompt with up to ten referenced assets, layout and view lines, optional
// refinement and creative expansion, 1-9 parallel drawings saved as one named set.

import { ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Col, Empty, Image, InputNumber, Modal, Row, Select, Space, Spin, Switch, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { apiClient } from '../../shell/apiClient';
import { resetPage, usePageMemory } from '../../shell/pageMemory';
import { useStore } from '../../shell/store';
import {
  CREATIVE_STYLE_CATEGORIES,
  DESIGN_TYPE_NAMES,
  GENERAL_DESIGN_TYPE,
  REFINE_FIELDS,
  REFINE_SECTIONS,
  VIEW_SWITCHES,
  buildCreativeExpansionRequest,
  designTypeSwitches,
  type RefineSettings,
} from '../../presets/drawing';
import { DEFAULT_FONT_CONFIG, buildFontPrompt, type FontConfig } from '../../presets';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { useShownItemsAgain } from '../../services/files/useShownAgain';
import { ModelSelect } from '../../services/models/ModelSelect';
import { analysisModelOptions, drawingModelOptions } from '../../services/models/pageModels';
import { taskConfigLlmModelId, taskConfigTaskId, type RunningTask } from '../../services/cloud/taskTypes';
import { drawingSubmissions, resolveDrawingSize, submitDrawing } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import { refusalText, type SizeValue, type TaskSubmission } from '../../services/tasks/submitTask';
import { optimizePrompt } from '../../services/templates/prompts';
import { ActionArea, PINNED_PANE } from '../generation/ActionArea';
import { EcommerceLayout } from '../generation/EcommerceLayout';
import { FontTemplateSelector } from '../generation/FontTemplateSelector';
import { GlobalSizeSelector } from '../generation/GlobalSizeSelector';
import { GalleryBrowser } from '../generation/gallerySlot';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import { DrawingPostProcess } from '../postprocess/DrawingPostProcess';
import { AssetStrip } from './components/AssetStrip';
import { MentionPrompt } from './components/MentionPrompt';
import { materialize, startRun } from './generation';
import { buildBasePrompt, buildRefineRequest, resolveAssetReferences, type DrawingAsset } from './prompts/drawingPrompt';
import {
  ASSETS_KEY,
  DEFAULT_SIZE,
  MAX_ASSETS,
  PAGE_KEY,
  defaultRefine,
  hasTaskId,
  readAssets,
  readGenCtx,
  writeAssets,
  writeGenCtx,
  type GenCtx,
} from './state';

const messageOf = (e: unknown, fallback: string) => refusalText(e) || (e instanceof Error && e.message) || fallback;

function sizeStringOf(model: string, sv: SizeValue): string {
  if (sv.ratio === 'auto') return 'auto';
  const s = resolveDrawingSize(model, sv);
  return `${s.width}x${s.height}`;
}

export function AllPowerDrawing() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => String(s.currentProject?.name ?? ''));
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);

  const [prompt, setPrompt] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>(DEFAULT_SIZE);
  const [resultImages, setResultImages] = useState<string[]>([]);
  const [previewImageUrl, setPreviewImageUrl] = useState('');
  const [generationError, setGenerationError] = useState('');
  usePageMemory(PAGE_KEY, {
    prompt: [prompt, setPrompt],
    sizeValue: [sizeValue, setSizeValue],
    resultImages: [resultImages, setResultImages],
    previewImageUrl: [previewImageUrl, setPreviewImageUrl],
    generationError: [generationError, setGenerationError],
  });

  const [assets, setAssetsState] = useState<DrawingAsset[]>(readAssets);
  useShownItemsAgain(assets, rootPath, setAssetsState);
  const [uploading, setUploading] = useState(false);
  const [designType, setDesignType] = useState(GENERAL_DESIGN_TYPE);
  const [switches, setSwitches] = useState<string[]>([]);
  const [refineOn, setRefineOn] = useState(false);
  const [refine, setRefine] = useState<RefineSettings>(defaultRefine);
  const [font, setFont] = useState<FontConfig>(DEFAULT_FONT_CONFIG);
  const [creativeStyle, setCreativeStyle] = useState('none');
  const submitRun = useOneRun(PAGE_KEY, 'generate');
  const polishRun = useOneRun(PAGE_KEY, 'creative-expand');
  const [count, setCount] = useState(1);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');
  const [shown, setShown] = useState(0);
  const [fullView, setFullView] = useState(false);
  const initial = useMemo(readGenCtx, []);
  const [genCtx, setGenCtxState] = useState<GenCtx | null>(initial.genCtx);
  const [generating, setGeneratingState] = useState(initial.generating);
  const ctxRef = useRef(genCtx);
  ctxRef.current = genCtx;
  const generatingRef = useRef(generating);
  generatingRef.current = generating;
  const { bind } = useGlobalTaskSync();
  const boundIds = useRef(new Set<string>());
  const resets = useRef(0);

  const setGenCtx = useCallback((next: GenCtx | null) => {
    ctxRef.current = next;
    setGenCtxState(next);
    writeGenCtx(next, generatingRef.current);
  }, []);
  const setGenerating = useCallback((on: boolean) => {
    generatingRef.current = on;
    setGeneratingState(on);
    writeGenCtx(ctxRef.current, on);
  }, []);
  const setAssets = (next: DrawingAsset[]) => {
    setAssetsState(next);
    writeAssets(next);
  };

  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  const drawingOptions = useMemo(() => drawingModelOptions(), [modelConfigs]);
  useEffect(() => {
    if (!languageOptions.some((o) => o.value === languageModel)) setLanguageModel(languageOptions[0]?.value ?? '');
  }, [languageOptions, languageModel]);
  useEffect(() => {
    if (drawingOptions.some((o) => o.value === drawingModel)) return;
    const row = taskTypeConfigs.find((c) => taskConfigTaskId(c) === 'all_power_drawing');
    const preferred = row ? String(taskConfigLlmModelId(row) ?? '') : '';
    setDrawingModel(drawingOptions.find((o) => o.value === preferred)?.value ?? drawingOptions[0]?.value ?? '');
  }, [drawingOptions, drawingModel, taskTypeConfigs]);
  const modelName = drawingOptions.find((o) => o.value === drawingModel)?._modelName ?? drawingModel;
  const languageName = languageOptions.find((o) => o.value === languageModel)?._modelName ?? languageModel;

  // The estimate is the price of exactly the submissions the button sends.
  const plannedSubs: TaskSubmission[] = useMemo(
    () =>
      drawingModel
        ? drawingSubmissions(prompt || ' ', { modelId: drawingModel, sizeValue, assets, billing_task_id: 'all_power_drawing', taskType: 'all_power_drawing' }, count)
        : [],
    [drawingModel, sizeValue, assets, count, prompt],
  );
  const drawCost = useSubmissionCost(plannedSubs.length ? plannedSubs : null);
  const creativeSub: TaskSubmission | null = languageModel
    ? { taskType: 'creative', model: languageModel, width: 1024, height: 1024, count: 1 }
    : null;
  const creativeCost = useSubmissionCost(creativeSub);

  // ---- results ----
  const appendResults = useCallback((urls: string[]) => {
    if (!urls.length) return;
    setResultImages((old) => {
      const next = [...old, ...urls];
      setShown(next.length - 1);
      setPreviewImageUrl(next[next.length - 1]);
      return next;
    });
  }, []);

  const markHandled = useCallback(
    (id: number | string) => {
      const ctx = ctxRef.current;
      if (!ctx) return;
      const handled = hasTaskId(ctx.handledTaskIds, id) ? ctx.handledTaskIds : [...ctx.handledTaskIds, id];
      const next = { ...ctx, handledTaskIds: handled };
      setGenCtx(next);
      if (next.taskIds.every((t) => hasTaskId(handled, t))) setGenerating(false);
    },
    [setGenCtx, setGenerating],
  );

  const takeSerial = useCallback(() => {
    const ctx = ctxRef.current!;
    const serial = ctx.nextSerial;
    setGenCtx({ ...ctx, nextSerial: serial + 1 });
    return serial;
  }, [setGenCtx]);

  const onDone = useCallback(
    async (task: RunningTask, ctxOf: () => GenCtx | null) => {
      const ctx = ctxOf();
      if (!ctx) return;
      // A task of a run the page was reset from belongs to no set on screen: it is shown and saved
      // with its own run when the page is opened next.
      if (!hasTaskId(ctx.taskIds, task.id)) return;
      try {
        const got = await materialize(task, ctx, { takeSerial, storeName });
        // Saving refreshes the gallery itself.
        if (got) appendResults(got.displayUrls);
      } finally {
        markShownByPage(task.id);
        markHandled(task.id);
      }
    },
    [appendResults, markHandled, storeName, takeSerial],
  );

  const bindId = useCallback(
    (id: number | string) => {
      const key = String(id);
      if (boundIds.current.has(key)) return;
      boundIds.current.add(key);
      console.log(`[AllPower][bind] DRAW-${key}`);
      bind(id, {
        taskNo: `DRAW-${key}`,
        taskType: 'all_power_drawing',
        onSuccess: (t) => void onDone(t, () => ctxRef.current),
        onFail: (t) => {
          if (!hasTaskId(ctxRef.current?.taskIds ?? [], t.id)) return;
          setGenerationError(t.errorMessage || '生成失败');
          markShownByPage(t.id);
          markHandled(t.id);
        },
      });
    },
    [bind, markHandled, onDone],
  );

  // Every unhandled id of the run is bound again when the page mounts (also after a reload).
  useEffect(() => {
    if (!genCtx) return;
    for (const id of genCtx.taskIds) if (!hasTaskId(genCtx.handledTaskIds, id)) bindId(id);
  }, [genCtx, bindId]);

  // Tasks of this page the store still follows but no run remembers (a restart): their
  // submit carried the run's naming.
  useEffect(() => {
    for (const t of tasksToRebind(PAGE_KEY)) {
      const key = String(t.id);
      if (hasTaskId(ctxRef.current?.taskIds ?? [], key)) continue;
      const saved = t.pageContext?.genCtx as GenCtx | undefined;
      if (!saved) continue;
      const own: GenCtx = { ...saved, taskIds: [t.id], handledTaskIds: [] };
      boundIds.current.add(key);
      let serial = own.nextSerial;
      bind(t.id, {
        onSuccess: (task) =>
          void materialize(task, own, { takeSerial: () => serial++, storeName })
            .then((got) => got && appendResults(got.displayUrls))
            .finally(() => markShownByPage(task.id)),
        onFail: (task) => markShownByPage(task.id),
      });
    }
    // once at mount
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const idsRef = useRef<Array<number | string>>([]);
  idsRef.current = genCtx?.taskIds ?? [];
  useTaskCancelledEvent(
    idsRef,
    useCallback(() => setGenerating(false), [setGenerating]),
  );

  // ---- assets ----
  const addFiles = async (files: File[]) => {
    setUploading(true);
    let list = [...assets];
    try {
      for (const file of files) {
        if (!file.type.startsWith('image/')) {
          toast('error', '只能添加图片文件');
          continue;
        }
        if (list.length >= MAX_ASSETS) break;
        try {
          const up = await uploadReferenceImage(file, 'style');
          if (!up.success) throw new Error(up.error);
          const url = await normalizeToPersistableUrl(up.image.url, file, rootPath, PAGE_KEY);
          if (list.length < MAX_ASSETS) list = [...list, { id: up.image.id, url, name: file.name, type: 'style' }];
        } catch (e) {
          console.error('素材上传失败:', e);
        }
      }
      setAssets(list);
    } finally {
      setUploading(false);
    }
  };

  const addAssetUrl = (url: string, name = '') => {
    if (assets.length >= MAX_ASSETS) {
      toast('warning', '参考图最多10张');
      return false;
    }
    setAssets([...assets, { id: `asset_${Date.now()}_${assets.length + 1}`, url, name, type: 'style' }]);
    return true;
  };

  // ---- submit ----
  const submit = () => submitRun.run(submitNow);
  const submitNow = async () => {
    if (!prompt.trim()) {
      toast('error', '请输入提示词');
      return;
    }
    // A reset while this run is submitting leaves the screen to the reset: the run's tasks carry
    // their naming and are shown and saved with it when the page is opened next.
    const resetsAtStart = resets.current;
    const stillShown = () => resetsAtStart === resets.current;
    setGenerationError('');
    setGenerating(true);
    try {
      const { text, warnings } = resolveAssetReferences(prompt, assets);
      if (warnings.length) toast('warning', warnings.join('；'));
      const base = buildBasePrompt(text, designType, switches);
      let finalPrompt = base;
      if (refineOn) {
        try {
          const answer = await optimizePrompt({ prompt: buildRefineRequest(base, refine), output_language: outputLanguage, model: languageName });
          if (answer?.optimized_prompt?.trim()) {
            finalPrompt = answer.optimized_prompt.trim();
            console.log('[AllPowerDrawing] 提示词增强完成');
          }
        } catch (e) {
          console.warn('[AllPowerDrawing] 润饰增强失败，使用原始提示词:', e);
        }
      }
      const fontBlock = buildFontPrompt(font);
      if (fontBlock) finalPrompt += `\n${fontBlock}`;

      const ctx = await startRun({ rootPath, storeName, model: modelName, sizeString: sizeStringOf(drawingModel, sizeValue), basePrompt: base, taskIds: [] });
      const ids = await submitDrawing(
        finalPrompt,
        {
          modelId: drawingModel,
          sizeValue,
          assets,
          billing_task_id: 'all_power_drawing',
          taskType: 'all_power_drawing',
          page: PAGE_KEY,
          pageContext: { genCtx: ctx },
        },
        count,
      );
      if (stillShown()) setGenCtx({ ...ctx, taskIds: ids });
      toast('success', `已并行提交 ${ids.length} 个任务，单张完成即自动显示`);
    } catch (e) {
      const text = messageOf(e, '生成失败');
      toast('error', text);
      if (!stillShown()) return;
      setGenerationError(text);
      setGenerating(false);
    }
  };

  const creativeExpand = () => polishRun.run(expandNow);
  const expandNow = async () => {
    if (!prompt.trim()) {
      toast('error', '请先输入提示词');
      return;
    }
    const need = creativeCost.total;
    if (balance < need) {
      toast('error', `珀币不足：需要 ${need} 珀币，当前余额 ${balance}`);
      return;
    }
    try {
      const answer = await optimizePrompt({ prompt: buildCreativeExpansionRequest(prompt, creativeStyle), output_language: outputLanguage, model: languageName });
      if (!answer?.optimized_prompt) throw new Error('创意润饰失败');
      setPrompt(answer.optimized_prompt);
      toast('success', `创意润饰完成，消耗 ${Number(answer.points_consumed ?? need)} 珀币`);
      try {
        const me = await apiClient.get<{ points?: unknown }>('/auth/me');
        useStore.getState().setPointsDetail((me?.points as never) ?? ({ balance: 0 } as never));
      } catch {
        /* the balance refreshes with the next account load */
      }
    } catch (e) {
      toast('error', messageOf(e, '创意润饰失败'));
    }
  };

  const clearResults = () => {
    setResultImages([]);
    setPreviewImageUrl('');
    setGenerationError('');
    setShown(0);
    setGenCtx(null);
  };

  const reset = () => {
    resets.current += 1;
    setPrompt('');
    setSizeValue(DEFAULT_SIZE);
    clearResults();
    setAssetsState([]);
    setDesignType(GENERAL_DESIGN_TYPE);
    setSwitches([]);
    setRefineOn(false);
    setRefine(defaultRefine());
    setFont(DEFAULT_FONT_CONFIG);
    setCreativeStyle('none');
    setCount(1);
    setGenerating(false);
    boundIds.current.clear();
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [ASSETS_KEY] });
  };

  const current = resultImages[shown] ?? previewImageUrl;

  // ---- columns ----
  const operationColumn = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small">
        <div>语言模型</div>
        <ModelSelect aria-label="语言模型" style={{ width: '100%' }} value={languageModel || undefined} onChange={(v) => setLanguageModel(String(v))} options={languageOptions} />
        <div style={{ marginTop: 8 }}>绘图模型</div>
        <ModelSelect aria-label="绘图模型" style={{ width: '100%' }} value={drawingModel || undefined} onChange={(v) => setDrawingModel(String(v))} options={drawingOptions} />
      </Card>
      <Card size="small" title="视图开关">
        <div>布局类型</div>
        <Select
          aria-label="布局类型"
          style={{ width: '100%' }}
          value={designType}
          onChange={(v) => {
            setDesignType(v);
            setSwitches(designTypeSwitches(v));
          }}
          options={DESIGN_TYPE_NAMES.map((n) => ({ value: n, label: n }))}
        />
        <div style={{ margin: '8px 0 4px', fontWeight: 600 }}>视图开关（点击切换）</div>
        {VIEW_SWITCHES.map((g) => (
          <div key={g.group} style={{ marginBottom: 4 }}>
            <span style={{ fontSize: 12, color: '#888', marginRight: 6 }}>{g.group}</span>
            {g.switches.map((w) => (
              <Tag.CheckableTag
                key={w.key}
                checked={switches.includes(w.key)}
                onChange={(on) => setSwitches((old) => (on ? [...old, w.key] : old.filter((k) => k !== w.key)))}
              >
                {w.label}
              </Tag.CheckableTag>
            ))}
          </div>
        ))}
      </Card>
      <Card size="small" title="润饰控制" extra={<Switch checked={refineOn} onChange={setRefineOn} checkedChildren="增强生效" unCheckedChildren="增强生效" aria-label="增强生效" />}>
        {REFINE_SECTIONS.map((sec) => (
          <div key={sec.title} style={{ marginBottom: 8 }}>
            <div style={{ fontWeight: 600, fontSize: 12 }}>{sec.title}</div>
            {sec.keys.map((k) => {
              if (k === 'autoFillMissing')
                return (
                  <div key={k} style={{ fontSize: 12 }}>
                    <Switch size="small" disabled={!refineOn} checked={refine.autoFillMissing} onChange={(v) => setRefine((r) => ({ ...r, autoFillMissing: v }))} /> 自动补全缺失维度
                  </div>
                );
              const f = REFINE_FIELDS.find((x) => x.key === k)!;
              return (
                <div key={k} style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 12, marginTop: 4 }}>
                  <span style={{ width: 72 }}>{f.label}</span>
                  <Select
                    size="small"
                    disabled={!refineOn}
                    style={{ flex: 1 }}
                    value={String(refine[k])}
                    onChange={(v) => setRefine((r) => ({ ...r, [k]: v }))}
                    options={f.options.map((o) => ({ value: o.value, label: o.label }))}
                  />
                </div>
              );
            })}
          </div>
        ))}
      </Card>
      <FontTemplateSelector value={font} onChange={setFont} />
    </Space>
  );

  const promptColumn = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small" title="原始提示词">
        <MentionPrompt value={prompt} onChange={setPrompt} assets={assets} placeholder="输入提示词描述...（输入 @ 引用参考图）" />
      </Card>
      <Card size="small" title="参考图（最多10张）">
        <AssetStrip
          assets={assets}
          max={MAX_ASSETS}
          uploading={uploading}
          onAdd={(f) => void addFiles(f)}
          onRemove={(id) => setAssets(assets.filter((a) => a.id !== id))}
          onReorder={(from, to) => {
            const next = [...assets];
            const [moved] = next.splice(from, 1);
            next.splice(to, 0, moved);
            setAssets(next);
          }}
        />
      </Card>
      <Card size="small">
        <Space wrap>
          <span>尺寸</span>
          <GlobalSizeSelector modelId={drawingModel} onSizeChange={(v) => setSizeValue(v)} defaultRatio={sizeValue.ratio} />
          <span>数量</span>
          <InputNumber aria-label="数量" min={1} max={9} value={count} onChange={(v) => setCount(Math.min(9, Math.max(1, Number(v) || 1)))} />
        </Space>
        <div style={{ marginTop: 8 }}>创意拓展风格</div>
        <Space.Compact style={{ width: '100%' }}>
          <Select
            aria-label="创意拓展风格"
            style={{ flex: 1 }}
            value={creativeStyle}
            onChange={setCreativeStyle}
            options={[
              { value: 'none', label: '通用' },
              ...CREATIVE_STYLE_CATEGORIES.flatMap((c) => [
                { value: `__${c.key}`, label: `— ${c.label} —`, disabled: true },
                ...c.styles.map((st) => ({ value: st.key, label: st.label })),
              ]),
            ]}
          />
          <Button disabled={!prompt.trim() || generating} loading={polishRun.busy} onClick={() => void creativeExpand()}>
            创意拓展 ({creativeCost.total}珀币)
          </Button>
        </Space.Compact>
      </Card>
    </Space>
  );
  const mainButton = (
    <Button type="primary" block disabled={generating} loading={submitRun.busy} onClick={() => void submit()}>
      {generating ? '生成中...' : `提交绘图（${drawCost.error ? '?' : drawCost.total} 珀币）`}
    </Button>
  );

  const resultColumn = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card
        size="small"
        title={
          <Space>
            生成结果 {generating && <Tag icon={<Spin size="small" />}>生成中...</Tag>}
          </Space>
        }
        extra={
          <Button size="small" onClick={clearResults}>
            清除
          </Button>
        }
      >
        {generationError && <Typography.Text type="danger">{generationError}</Typography.Text>}
        {current ? (
          <div style={{ textAlign: 'center' }}>
            <img src={current} alt="生成结果" data-testid="result-image" style={{ maxWidth: '100%', maxHeight: 420, cursor: 'zoom-in' }} onClick={() => setFullView(true)} />
            {resultImages.length > 0 && (
              <Space style={{ marginTop: 8 }}>
                <Button size="small" disabled={shown <= 0} onClick={() => setShown((i) => i - 1)}>
                  ‹
                </Button>
                <span>
                  {shown + 1} / {resultImages.length}
                </span>
                <Button size="small" disabled={shown >= resultImages.length - 1} onClick={() => setShown((i) => i + 1)}>
                  ›
                </Button>
              </Space>
            )}
          </div>
        ) : (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="生成结果将显示在这里" />
        )}
      </Card>
      {genCtx && (
        <Card size="small" title="提示词">
          <Typography.Paragraph style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-all', fontSize: 12, margin: 0 }}>
            {/* An inline picture is named, not spelled out. */}
            {genCtx.pngMetadata.prompt.replace(/\[ref:data:[^\]]{40,}\]/g, '[ref:data:…]')}
          </Typography.Paragraph>
        </Card>
      )}
      <Card size="small" title="后期处理">
        <DrawingPostProcess
          imageUrl={resultImages[0] ?? previewImageUrl}
          projectRootPath={rootPath}
          saveType="work"
          onImageChange={(url) => {
            if (url && !resultImages.includes(url)) setResultImages((old) => [...old, url]);
          }}
        />
      </Card>
      <Modal open={fullView} footer={null} width="90vw" onCancel={() => setFullView(false)}>
        {current && <Image src={current} alt="原图" preview={false} style={{ width: '100%' }} />}
      </Modal>
    </Space>
  );

  return (
    <EcommerceLayout
      title="全能绘图"
      titleExtra={
        <Tooltip title="刷新页面（F5）">
          <ReloadOutlined aria-label="刷新页面（F5）" onClick={reset} style={{ cursor: 'pointer' }} />
        </Tooltip>
      }
      description="多模型支持 · 视图开关 · 智能润饰 · 商业分析"
      featureTag="all-power-drawing"
      rootPath={rootPath || undefined}
      hideMaterialsSection
      customContent={
        <div>
          <Typography.Title level={4} style={{ margin: '0 0 4px' }}>
            全能绘图{' '}
            <Tooltip title="刷新页面（F5）">
              <ReloadOutlined aria-label="刷新页面（F5）" onClick={reset} style={{ cursor: 'pointer', fontSize: 16 }} />
            </Tooltip>
          </Typography.Title>
          <Typography.Paragraph type="secondary">多模型支持 · 视图开关 · 智能润饰 · 商业分析</Typography.Paragraph>
          {generationError && (
            <Alert type="error" message="❌ 错误" description={generationError} closable closeText="点击关闭" onClose={() => setGenerationError('')} style={{ marginBottom: 12 }} />
          )}
          <Row gutter={12}>
            <Col span={7}>
              {operationColumn}
              <ActionArea style={{ marginTop: 12 }}>{mainButton}</ActionArea>
            </Col>
            <Col span={8}>{promptColumn}</Col>
            <Col span={9} style={PINNED_PANE}>
              {resultColumn}
            </Col>
          </Row>
        </div>
      }
      galleryPanel={
        rootPath ? (
          <GalleryBrowser
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir="quanneng-huitu"
            height="53vh"
            onSendToReference={(url: string) => addAssetUrl(url) && toast('success', '已添加到参考图')}
            onEditImage={(url: string) => {
              if (addAssetUrl(url)) {
                setPreviewImageUrl(url);
                toast('success', '已添加为参考图');
              }
            }}
            onSendToPostProcess={(url: string) => {
              setResultImages([url]);
              setShown(0);
              toast('success', '已发送到后期处理');
            }}
          />
        ) : undefined
      }
    />
  );
}

export default AllPowerDrawing;
