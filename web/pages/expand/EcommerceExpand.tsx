// 智能拓图: one picture grows in the chosen directions; one outpaint task with an aligned canvas,
// its result saved unchanged into the shop's gallery folder.
import { QuestionCircleOutlined, ReloadOutlined, UploadOutlined } from '@ant-design/icons';
import { App as AntApp, Button, Input, InputNumber, Segmented, Select, Slider, Space, Switch, Tag, Tooltip, Typography } from 'antd';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { usePageMemory } from '../../shell/pageMemory';
import { normalizeReferenceImageWithExif } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptAddress, needsReading } from '../../services/files/keptAddress';
import { useShownAgain } from '../../services/files/useShownAgain';
import { downloadForDisplay } from '../../services/files/downloadFile';
import { loadImageSize } from '../../services/files/canvasImage';
import { formatCost } from '../../services/tasks/costEstimator';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { submitTask } from '../../services/tasks/submitTask';
import { waitTask } from '../../services/tasks/pollTask';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { retryPendingSaves, settledSave, useResultSave } from '../../services/saving';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { ImageConstraintError, describeNormalizationFailure } from '../../services/tasks/referenceImage';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { ActionArea, PINNED_PANE, useRunStep } from '../../kits/generation/ActionArea';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { useOneRun } from '../../kits/generation/useOneRun';
import { EXPAND_PRESETS, OUTPAINT_DIRECTIONS, computeOutpaintPlan, type OutpaintDirection, type OutpaintMode, type OutpaintPlan } from './outpaintPlan';
import {
  DEFAULT_OUTPAINT_PROMPT,
  EMPTY_IMAGE_STATE,
  EXPAND_GALLERY_DIR,
  EXPAND_STAGING_KEY,
  IMAGE_STATE_KEY,
  UNPLANNED_PRICE,
  lastName,
  outpaintRequest,
  outpaintSavePlan,
  readImageState,
  saveOutpaintImage,
  writeImageState,
  type ExpandImageState,
} from './generation';
import { OutpaintPreview } from './components/OutpaintPreview';
import { EXPAND_HELP } from './help';
import { rejectionText } from '../../services/rejectionText';

const PAGE = 'expand';
const DIRECTION_LABELS: Record<OutpaintDirection, { button: string; tag: string }> = {
  up: { button: '上', tag: '↑ 上扩展' },
  down: { button: '下', tag: '↓ 下扩展' },
  left: { button: '左', tag: '← 左扩展' },
  right: { button: '右', tag: '→ 右扩展' },
};
const MODES: Array<{ value: OutpaintMode; label: string }> = [
  { value: 'ratio', label: '按比例' },
  { value: 'targetSize', label: '按尺寸' },
  { value: 'preset', label: '预设' },
];

function resultAddress(r: { imageUrls?: string[]; base64Data?: string[] }): string {
  if (r.imageUrls?.[0]) return r.imageUrls[0];
  if (r.base64Data?.[0]) return r.base64Data[0].startsWith('data:') ? r.base64Data[0] : `data:image/png;base64,${r.base64Data[0]}`;
  return '';
}

export function EcommerceExpand() {
  const { message } = AntApp.useApp();
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const [directions, setDirections] = useState<OutpaintDirection[]>(['right']);
  const [expandRatio, setExpandRatio] = useState(25);
  const [userPrompt, setUserPrompt] = useState(DEFAULT_OUTPAINT_PROMPT);
  const generateRun = useOneRun(PAGE, 'generate');
  const generating = generateRun.busy;
  const [mode, setMode] = useState<OutpaintMode>('ratio');
  const [presetKey, setPresetKey] = useState('taobao_main_3to4');
  const [targetWidth, setTargetWidth] = useState(1280);
  const [targetHeight, setTargetHeight] = useState(1024);
  const [fixedSize, setFixedSize] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [image, setImageState] = useState<ExpandImageState>(readImageState);
  const [shownResult, setShownResult] = useState('');
  const fileInput = useRef<HTMLInputElement>(null);

  usePageMemory(
    PAGE,
    {
      directions: [directions, setDirections],
      expandRatio: [expandRatio, setExpandRatio],
      userPrompt: [userPrompt, setUserPrompt],
      mode: [mode, setMode],
      presetKey: [presetKey, setPresetKey],
      targetWidth: [targetWidth, setTargetWidth],
      targetHeight: [targetHeight, setTargetHeight],
      fixedSize: [fixedSize, setFixedSize],
    },
    { clearOnReset: 'all' },
  );

  const setImage = (update: (cur: ExpandImageState) => ExpandImageState) =>
    setImageState((cur) => {
      const next = update(cur);
      writeImageState(next);
      return next;
    });

  // The picture is stored by its staged file's path and read again from the shop folder.
  useShownAgain([image.imageUrl], rootPath, (shownOf) => setImageState((cur) => ({ ...cur, imageUrl: shownOf(cur.imageUrl) ?? '' })));

  // A stored image without its size: read it again once it can be shown.
  useEffect(() => {
    if (!image.imageUrl || image.originalSize || needsReading(image.imageUrl)) return;
    loadImageSize(image.imageUrl)
      .then((size) => size && setImage((cur) => ({ ...cur, originalSize: size })))
      .catch((e) => console.warn('[智能拓图] 恢复图片尺寸失败', e));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [image.imageUrl]);

  const settings = { mode, directions, expandRatio, targetWidth, targetHeight, presetKey, fixedSize };
  const plan: OutpaintPlan | null = useMemo(() => {
    if (!image.imageUrl || !image.originalSize) return null;
    try {
      return computeOutpaintPlan(image.originalSize.width, image.originalSize.height, settings);
    } catch {
      return null;
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [image.imageUrl, image.originalSize, mode, directions, expandRatio, targetWidth, targetHeight, presetKey, fixedSize]);

  const request = useMemo(
    () =>
      plan && image.originalSize
        ? outpaintRequest({ imageUrl: '', plan, settings, userPrompt, originalWidth: image.originalSize.width, originalHeight: image.originalSize.height })
        : null,
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [plan, userPrompt],
  );
  const cost = useSubmissionCost(request?.submission ?? UNPLANNED_PRICE);

  // --- loading a picture ----------------------------------------------------------------
  const takeImage = async (url: string, originalFilePath: string) => {
    try {
      const size = await loadImageSize(url);
      if (!size) throw new Error('size');
      setShownResult('');
      setImage(() => ({ imageUrl: url, originalFilePath, originalSize: size, resultImage: null }));
    } catch {
      message.error('图片尺寸读取失败');
    }
  };

  const takeFile = async (file: File) => {
    if (!file.type.startsWith('image/')) {
      message.error('请选择图片文件');
      return;
    }
    let dataUrl = '';
    try {
      dataUrl = (await normalizeReferenceImageWithExif(file)).dataUrl;
    } catch (e) {
      message.error(e instanceof ImageConstraintError ? describeNormalizationFailure(e, file.name) : '图片读取失败');
      return;
    }
    if (!dataUrl) {
      message.error('图片读取失败');
      return;
    }
    let url = dataUrl;
    try {
      const staged = await normalizeToPersistableUrl(dataUrl, file, useStore.getState().currentProject?.rootPath ?? '', EXPAND_STAGING_KEY);
      // the shop's own address of the staged file, which the page stores by the file's path
      if (keptAddress(staged)) url = staged;
    } catch (e) {
      console.warn('[智能拓图] 图片落盘失败，用 data url 兜底:', e);
    }
    await takeImage(url, file.name);
  };

  const clearImage = () => {
    setShownResult('');
    setImageState(EMPTY_IMAGE_STATE);
    try {
      sessionStorage.removeItem(IMAGE_STATE_KEY);
    } catch {
      /* ignored */
    }
  };

  // --- saving -----------------------------------------------------------------------------
  const saveUrl = async (url: string): Promise<string> => {
    const root = useStore.getState().currentProject?.rootPath;
    if (!root) throw new Error('请先选择店铺');
    const path = await saveOutpaintImage(root, url);
    message.success(`已保存: ${lastName(path)}`);
    return path;
  };

  const saveButton = async () => {
    const url = shownResult || image.resultImage || image.imageUrl;
    if (!url) {
      message.warning('没有可保存的图片');
      return;
    }
    try {
      await saveUrl(url);
    } catch (e) {
      message.error(`保存失败: ${rejectionText(e, '未知错误')}`);
    }
  };

  /** Shows a finished task's picture and what the result saver made of it. */
  const finish = async (task: Pick<RunningTask, 'id'>, address: string, submitSize?: string) => {
    let shown = address;
    try {
      if (/^https?:/.test(address) || address.startsWith('/')) shown = (await downloadForDisplay(address)).displayUrl;
    } catch (e) {
      console.warn('[智能拓图] 结果预下载失败:', e);
    }
    setShownResult(shown);
    setImage((cur) => ({ ...cur, resultImage: address, resultTaskId: task.id }));
    if (submitSize) message.success(`智能拓图完成！画布 ${submitSize}`);
    markShownByPage(task.id);
    if (!useStore.getState().runningTasks.find((t) => t.id === task.id)?.savePlan) return;
    const save = await settledSave(task.id);
    if (save.state === 'saved') message.success(`已保存: ${lastName(save.paths[0] ?? '')}`);
    else message.error(`未保存：${save.reason ?? ''}`);
  };
  const resultSave = useResultSave(image.resultTaskId ?? undefined);

  // Tasks left from before a reload or a restart: shown here; the saver saves them either way.
  const { bind } = useGlobalTaskSync();
  useEffect(() => {
    for (const t of tasksToRebind(PAGE)) {
      bind(t.id, {
        taskType: 'outpaint',
        onSuccess: (done) => void finish(done, resultAddress(done.resultData ?? {})),
        onFail: (done) => {
          markShownByPage(done.id);
          message.error(done.errorMessage || '智能拓图失败');
        },
      });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // --- generation -------------------------------------------------------------------------
  const runStep = useRunStep();
  const generateNow = async () => {
    if (!image.imageUrl) return void message.warning('请先上传图片');
    if (directions.length === 0) return void message.warning('请至少选择一个扩展方向');
    if (!image.originalSize) return void message.warning('原图尺寸未就绪');
    let run;
    try {
      const p = computeOutpaintPlan(image.originalSize.width, image.originalSize.height, settings);
      run = outpaintRequest({ imageUrl: image.imageUrl, plan: p, settings, userPrompt, originalWidth: image.originalSize.width, originalHeight: image.originalSize.height });
      console.log('[智能拓图] submit:', { original: image.originalSize, plan: p, size: run.size, mode, directions, expandRatio });
    } catch {
      return void message.error('拓展参数计算失败');
    }
    runStep.to('正在提交拓图任务');
    try {
      const { taskId } = await submitTask({ ...run.submission, page: PAGE, savePlan: outpaintSavePlan(useStore.getState().currentProject?.rootPath ?? '') });
      runStep.to('云端拓图中，完成后自动显示');
      const r = await waitTask(taskId, 120, 3000);
      console.log('[智能拓图] 结果:', r);
      const address = r.success ? resultAddress(r) : '';
      if (!address) {
        markShownByPage(taskId);
        message.error(r.error || '智能拓图失败');
        return;
      }
      runStep.to('正在保存拓图结果');
      await finish({ id: taskId }, address, `${run.size.submitWidth}×${run.size.submitHeight}`);
    } catch (e) {
      message.error(`智能拓图异常: ${rejectionText(e, '未知错误')}`);
    } finally {
      runStep.end();
    }
  };
  const generate = () => generateRun.run(generateNow);

  const toggleDirection = (d: OutpaintDirection) => {
    setDirections((cur) => {
      if (!cur.includes(d)) return OUTPAINT_DIRECTIONS.filter((x) => x === d || cur.includes(x));
      return cur.length === 1 ? cur : cur.filter((x) => x !== d);
    });
  };

  const reset = () => {
    clearImage();
    setDirections(['right']);
    setExpandRatio(25);
    setUserPrompt(DEFAULT_OUTPAINT_PROMPT);
    setHelpOpen(false);
  };

  const displayed = shownResult || image.resultImage || '';
  const canvasText = image.originalSize && plan ? `原图 ${image.originalSize.width}×${image.originalSize.height} → ${plan.maxWidth}×${plan.maxHeight}` : '';

  return (
    <div data-testid="expand-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ height: 56, display: 'flex', alignItems: 'center', gap: 8 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          智能拓图
        </Typography.Title>
        <Tooltip title="刷新页面（F5）">
          <Button type="text" aria-label="刷新页面（F5）" icon={<ReloadOutlined />} onClick={reset} />
        </Tooltip>
        <Tooltip title="查看帮助">
          <Button type="text" aria-label="查看帮助" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
        </Tooltip>
      </div>

      <div style={{ display: 'flex', gap: 16, alignItems: 'stretch' }}>
        <div style={{ width: 320, flex: 'none', display: 'flex', flexDirection: 'column', gap: 14 }}>
          <section>
            <Typography.Text strong>上传设置</Typography.Text>
            <Space style={{ display: 'flex', marginTop: 6 }}>
              <Button icon={<UploadOutlined />} onClick={() => fileInput.current?.click()}>
                {image.imageUrl ? '更换图片' : '上传图片'}
              </Button>
              <Button onClick={clearImage} disabled={!image.imageUrl}>
                清除
              </Button>
            </Space>
            <input
              ref={fileInput}
              data-testid="expand-file"
              type="file"
              accept="image/*"
              style={{ display: 'none' }}
              onChange={(e) => {
                const f = e.target.files?.[0];
                e.target.value = '';
                if (f) void takeFile(f);
              }}
            />
            {image.originalSize && (
              <div style={{ marginTop: 6, color: '#666' }}>
                原图尺寸：{image.originalSize.width} × {image.originalSize.height}
              </div>
            )}
          </section>

          <section>
            <Typography.Text strong>扩展方向</Typography.Text>
            <Space style={{ display: 'flex', marginTop: 6 }}>
              {OUTPAINT_DIRECTIONS.map((d) => (
                <Button key={d} type={directions.includes(d) ? 'primary' : 'default'} onClick={() => toggleDirection(d)}>
                  {DIRECTION_LABELS[d].button}
                </Button>
              ))}
            </Space>
            <div style={{ marginTop: 6 }}>
              {OUTPAINT_DIRECTIONS.filter((d) => directions.includes(d)).map((d) => (
                <Tag color="blue" key={d}>
                  {DIRECTION_LABELS[d].tag}
                </Tag>
              ))}
            </div>
          </section>

          <section>
            <Space style={{ display: 'flex', justifyContent: 'space-between' }}>
              <Typography.Text strong>扩图模式</Typography.Text>
              <Space>
                <span>固定尺寸</span>
                <Switch size="small" checked={fixedSize} onChange={setFixedSize} />
              </Space>
            </Space>
            <Segmented style={{ marginTop: 6 }} options={MODES} value={mode} onChange={(v) => setMode(v as OutpaintMode)} />
            {mode === 'ratio' && (
              <div style={{ marginTop: 8 }}>
                <span>扩展比例</span> <span>{expandRatio}%</span>
                <Slider min={10} max={100} value={expandRatio} onChange={(v) => setExpandRatio(Number(v))} />
              </div>
            )}
            {mode === 'targetSize' && (
              <Space style={{ marginTop: 8 }}>
                <span>宽</span>
                <InputNumber min={100} max={4096} step={64} value={targetWidth} onChange={(v) => setTargetWidth(Number(v) || 100)} />
                <span>高</span>
                <InputNumber min={100} max={4096} step={64} value={targetHeight} onChange={(v) => setTargetHeight(Number(v) || 100)} />
              </Space>
            )}
            {mode === 'preset' && (
              <Select
                style={{ width: '100%', marginTop: 8 }}
                value={presetKey}
                onChange={setPresetKey}
                options={EXPAND_PRESETS.map((p) => ({ value: p.key, label: p.label }))}
              />
            )}
          </section>

          <section>
            <Typography.Text strong>扩展描述（可选）</Typography.Text>
            <Input.TextArea
              style={{ marginTop: 6 }}
              rows={2}
              maxLength={200}
              showCount
              placeholder="描述扩展区域内容..."
              value={userPrompt}
              onChange={(e) => setUserPrompt(e.target.value)}
            />
          </section>

          <ActionArea step={runStep.step}>
            <Space>
              <Button type="primary" loading={generating} disabled={!image.imageUrl || directions.length === 0} onClick={() => void generate()}>
                智能拓图（{formatCost(cost.total, cost.error)}）
              </Button>
              <Button disabled={(!image.imageUrl && !displayed) || generating} onClick={() => void saveButton()}>
                保存
              </Button>
            </Space>
          </ActionArea>
        </div>

        <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 6, ...PINNED_PANE }}>
          <div
            style={{ position: 'relative', minHeight: 400, flex: 1, background: '#f5f5f5', borderRadius: 8, overflow: 'hidden' }}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              const f = e.dataTransfer.files?.[0];
              if (f) void takeFile(f);
            }}
          >
            {!image.imageUrl && !displayed && (
              <div style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#999' }}>
                请上传图片或从图库选择
              </div>
            )}
            {displayed ? (
              <img data-testid="outpaint-result" src={displayed} alt="拓图结果" style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'contain' }} />
            ) : (
              <OutpaintPreview imageUrl={image.imageUrl} plan={plan} originalSize={image.originalSize} />
            )}
          </div>
          {canvasText && (
            <div style={{ color: '#666' }}>
              {canvasText}
              {!displayed && '（蓝色 = 拓展区域）'}
            </div>
          )}
          {displayed && resultSave.state === 'saved' && (
            <div data-testid="outpaint-saved" style={{ color: '#52c41a' }}>{`已保存: ${lastName(resultSave.paths[0] ?? '')}`}</div>
          )}
          {displayed && resultSave.state === 'pending' && (
            // Drawn and paid for: the retry writes the file, nothing is drawn again.
            <Space data-testid="outpaint-unsaved" style={{ color: '#fa8c16' }}>
              {`未保存：${resultSave.reason ?? ''}`}
              <Button size="small" onClick={() => retryPendingSaves()}>
                重试保存
              </Button>
            </Space>
          )}
        </div>
      </div>

      <div style={{ minHeight: 360, height: 480 }}>
        <GalleryBrowser
          rootPath={rootPath || undefined}
          currentFunctionDir={EXPAND_GALLERY_DIR}
          height="100%"
          onEditImage={(url: string, absolutePath?: string) => void takeImage(url, absolutePath ?? '')}
        />
      </div>
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={EXPAND_HELP} width={600} />
    </div>
  );
}

export default EcommerceExpand;
