// 绘图引擎: the administrators' drawing console — text-to-image, inpaint, outpaint and background
// removal on the chosen model, several sizes at once, every result saved automatically.

import { ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Col, Row, Space, Tag, Tooltip, Typography } from 'antd';
import { useMemo, useRef, useState } from 'react';
import { pageReset } from '../../shell/pageMemory';
import { useReferenceImageStore, useStore, type ReferenceImage } from '../../shell/store';
import { findModelConfig } from '../../services/models/modelsConfig';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { checkForbiddenWords } from '../../services/templates/prompts';
import { ActionArea, PINNED_PANE } from '../../kits/generation/ActionArea';
import { expandPrompt } from '../../kits/generation/creativeExpansion';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { usePlatformRuleGate } from '../../kits/generation/PlatformRuleGate';
import { failureText } from '../../kits/generation/sets/failureText';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import type { EngineReference } from './engineModel';
import { submitEngineRun, useEngineEstimate, useTaskFollowing, withNewItems } from './generation';
import { EDIT_IMAGE_KEY, POST_IMAGE_KEY, SESSION_IMAGE_KEYS, useSessionImage } from './sessionImages';
import { useStagedMask } from './stagedMask';
import { MAX_REFS, PAGE_KEY, useEngineMemory } from './state';
import { useEngineModels } from './useEngineModels';
import { FALLBACK_ROOT, saveEditedCopy, sendToLibrary } from './useResultSaving';
import { EngineSummary } from './components/EngineSummary';
import { PromptColumn } from './components/PromptColumn';
import { ResultColumn } from './components/ResultColumn';
import { SettingsColumn } from './components/SettingsColumn';
import { useDecorator } from './tools/useDecorator';
import { rejectionText } from '../../services/rejectionText';
import { compactPriceLabel, pointsText } from '../../kits/generation/priceLabel';

/** A stored reference as the engine uses it; an entry without an address is none. */
function engineReferenceOf(r: ReferenceImage): EngineReference[] {
  const url = typeof r.url === 'string' ? r.url : '';
  if (!url) return [];
  const rawMatch = typeof r.rawMatch === 'string' && r.rawMatch ? r.rawMatch : `[ref:${url}]`;
  return [{ id: String(r.id), url, type: typeof r.type === 'string' ? r.type : 'product', weight: Number(r.weight ?? 1) || 1, rawMatch }];
}

export function DrawingEngine() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);

  const { memory, set, resetMemory } = useEngineMemory();
  const { prompt, drawingMode, selectedModel, gallery } = memory;
  // The references are the shared reference store's: pictures sent from the libraries and the
  // gallery are here, and they stay when the seller leaves the page and comes back.
  const stored = useReferenceImageStore((st) => st.currentReferences);
  const refs = useMemo(() => stored.flatMap(engineReferenceOf).slice(0, MAX_REFS), [stored]);
  const [mask, setMask] = useStagedMask(rootPath);
  const maskCanvas = useRef<HTMLCanvasElement | null>(null);
  const [editImage, setEditImage] = useSessionImage(EDIT_IMAGE_KEY);
  const [postImage, setPostImage] = useSessionImage(POST_IMAGE_KEY);
  const submitRun = useOneRun(PAGE_KEY, 'generate');
  const polishRun = useOneRun(PAGE_KEY, 'creative-expand');
  const [error, setError] = useState('');
  const { gate, dialog } = usePlatformRuleGate();

  const setPrompt = (text: string) => set('prompt', text);
  const models = useEngineModels(selectedModel, drawingMode, set);
  const { modelName } = models;
  const decorator = useDecorator(prompt, setPrompt, (text) => set('negativePrompt', text), modelName);
  const { sizes, estimate } = useEngineEstimate(memory, refs, mask);
  const creativeCost = useSubmissionCost(models.languageModel ? { taskType: 'creative', model: models.languageModel, width: 1024, height: 1024 } : null);
  const forbidden = checkForbiddenWords(prompt).violations;
  const forgetWaits = useTaskFollowing(gallery, set, rootPath);

  // ---- references ----
  const addRef = (url: string, id: string) => {
    const count = useReferenceImageStore.getState().currentReferences.flatMap(engineReferenceOf).length;
    if (count >= MAX_REFS) return false;
    const limit = Number((findModelConfig(selectedModel) as { max_reference_images?: number } | undefined)?.max_reference_images ?? 0);
    if (limit > 0 && count >= limit) {
      toast('warning', `该模型最多支持${limit}张参考图`);
      return false;
    }
    useReferenceImageStore.getState().addReference({ id, url, type: 'product', weight: 1, rawMatch: `[ref:${url}]` });
    return true;
  };
  const addFiles = (files: FileList | null) => {
    for (const f of Array.from(files ?? [])) {
      const reader = new FileReader();
      reader.onload = () => {
        if (addRef(String(reader.result), `ref-${Date.now()}`)) toast('success', '已添加参考图');
      };
      reader.readAsDataURL(f);
    }
  };

  // ---- submit ----
  const sendNow = async () => {
    setError('');
    try {
      const { items, message } = await submitEngineRun({ memory, references: refs, mask, maskCanvas: maskCanvas.current, modelName, sizes, estimate });
      set('gallery', withNewItems(items));
      if (items[0]) {
        set('previewTaskId', items[0].id);
        set('previewMode', 'grid');
      }
      toast('success', message);
    } catch (e) {
      const text = failureText(e, '提交失败');
      setError(text);
      toast('error', text);
    }
  };
  const submit = async () => {
    if (!prompt.trim() && drawingMode !== 'removebg') return toast('error', '请输入提示词');
    if (balance < estimate) return toast('error', `珀币不足：需要 ${estimate} 珀币，当前余额 ${balance}`);
    if (forbidden.length) toast('warning', `提示词包含违规词：${forbidden.join('、')}，请确认是否继续提交`);
    const first = sizes.chosen[0] ?? sizes.base;
    await gate({ width: first.width, height: first.height, rule_type: 'main_image' }, () => void submitRun.run(sendNow));
  };

  const expandNow = () =>
    expandPrompt({
      prompt,
      balance,
      cost: creativeCost.total,
      outputLanguage,
      model: models.languageName,
      onExpanded: (text) => {
        setPrompt(text);
        set('creativeResult', text);
      },
    });

  const saveEdit = async () => {
    if (!editImage) return;
    try {
      toast('success', `已保存: ${await saveEditedCopy(editImage, rootPath || FALLBACK_ROOT)}`);
    } catch (e) {
      toast('error', `保存失败: ${rejectionText(e, String(e))}`);
    }
  };
  const storeResult = async (url: string, choice: string) => {
    if (!rootPath) return toast('warning', '请先选择店铺');
    const { kind, text } = await sendToLibrary(rootPath, url, choice);
    toast(kind, text);
  };

  const reset = () => {
    pageReset({ pageKeys: [PAGE_KEY], sessionKeys: SESSION_IMAGE_KEYS });
    resetMemory();
    useReferenceImageStore.getState().clearReferences();
    setMask('');
    setEditImage('');
    setPostImage('');
    forgetWaits();
  };

  const selected = gallery.find((g) => g.id === memory.previewTaskId) ?? gallery[0];
  const short = balance < estimate;
  const mainButton = (
    <Button type="primary" block loading={submitRun.busy} onClick={() => void submit()}>
      {memory.batchMode ? `批量生成 (${sizes.chosen.length}) - 预估 ${pointsText(estimate)}` : compactPriceLabel('🚀 提交绘图', estimate)}
    </Button>
  );

  return (
    <>
      {dialog}
      <EcommerceLayout
        rootPath={rootPath || undefined}
        hideMaterialsSection
        customContent={
          <div>
            <Typography.Title level={4} style={{ margin: '0 0 8px' }}>
              绘图引擎{' '}
              <Tooltip title="刷新页面并清空当前绘图引擎状态">
                <ReloadOutlined aria-label="刷新页面并清空当前绘图引擎状态" onClick={reset} style={{ fontSize: 16, cursor: 'pointer' }} />
              </Tooltip>
            </Typography.Title>
            <Space style={{ marginBottom: 8 }} data-testid="engine-status">
              <Tag color={short ? 'red' : 'green'}>珀币: {balance}</Tag>
              <Tag>预估消耗: {estimate}</Tag>
            </Space>
            {error && <Alert type="error" message="❌ 错误" description={error} closable closeText="点击关闭" onClose={() => setError('')} style={{ marginBottom: 8 }} />}
            <Row gutter={12}>
              <Col span={8}>
                <Space direction="vertical" style={{ width: '100%' }}>
                  <SettingsColumn memory={memory} set={set} models={models} finalSize={sizes.base} />
                  <EngineSummary modelLabel={models.modelLabel} mode={drawingMode} sizes={sizes} quantity={memory.advancedParams.quantity} estimate={estimate} balance={balance} gallery={gallery} />
                </Space>
                <ActionArea style={{ marginTop: 8 }}>{mainButton}</ActionArea>
              </Col>
              <Col span={8}>
                <PromptColumn
                  memory={memory}
                  set={set}
                  refs={refs}
                  onRemoveRef={(id) => useReferenceImageStore.getState().removeReference(id)}
                  onAddFiles={addFiles}
                  decorator={decorator}
                  forbidden={forbidden}
                  creative={{ cost: creativeCost.total, busy: polishRun.busy, run: () => void polishRun.run(expandNow) }}
                  mask={mask}
                  onMask={(url, canvas) => {
                    maskCanvas.current = canvas;
                    setMask(url);
                    if (!url) toast('success', '已清除蒙版');
                  }}
                  onMaskRestored={(canvas) => {
                    maskCanvas.current = canvas;
                  }}
                />
              </Col>
              <Col span={8} style={PINNED_PANE}>
                <ResultColumn
                  selected={selected}
                  memory={memory}
                  set={set}
                  rootPath={rootPath}
                  actions={{
                    sendToReference: (u) => addRef(u, `ctx-${Date.now()}`) && toast('success', '已添加到参考图'),
                    editImage: (u) => (setEditImage(u), addRef(u, `edit-${Date.now()}`), toast('success', '已加载到编辑区')),
                    postProcess: (u) => setPostImage(u),
                    copyLink: (u) => void navigator.clipboard?.writeText(u).then(() => toast('success', '已复制链接')),
                    store: (u, v) => void storeResult(u, v),
                  }}
                  editImage={editImage}
                  onClearEdit={() => setEditImage('')}
                  onSaveEdit={() => void saveEdit()}
                  postImage={postImage}
                  onPostImage={setPostImage}
                />
              </Col>
            </Row>
          </div>
        }
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir="huitu-yingqing"
              height={640}
              onSendToReference={(u: string) => addRef(u, `gallery-${Date.now()}`) && toast('success', '已添加到参考图')}
              onEditImage={(u: string) => {
                if (addRef(u, `gallery-${Date.now()}`)) {
                  setEditImage(u);
                  toast('success', '已设置为修改图片');
                }
              }}
              onSendToPostProcess={(u: string) => setPostImage(u)}
            />
          ) : undefined
        }
      />
    </>
  );
}

export default DrawingEngine;
