// Paint a mask over part of an image, describe what belongs there, and have the service
// redraw only that part. The result saver blends the result into the untouched pixels, brings it
// back to the image's own size and saves it beside its source, once; the editor shows that file.
import { useEffect, useState } from 'react';
import { App as AntApp, Button, Input, Slider, Space, Spin, Typography } from 'antd';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import { UnsavedMark, type SetTarget } from '../../../services/saving';
import type { RunningTaskId } from '../../../services/cloud/taskTypes';
import { useStore } from '../../../shell/store';
import { useOneRun } from '../../generation/useOneRun';
import { ActionArea, useRunStep } from '../../generation/ActionArea';
import { priceLabel } from '../../generation/priceLabel';
import { inpaintPriceSubmission } from './inpaintPlan';
import { paintsStrokes, type InpaintTool } from './maskDrawing';
import { redrawMasked } from './redrawRun';
import { useInpaintSave, type InpaintSaveResult } from './useInpaintSave';
import { useMaskPainting } from './useMaskPainting';
import { detailText } from '../../../shell/apiClient';

export type { InpaintTool } from './maskDrawing';
export type { InpaintSaveResult } from './useInpaintSave';

export interface InpaintEditorProps {
  imageUrl?: string;
  originalFilePath?: string;
  onSaved?: (result: InpaintSaveResult) => Promise<void> | void;
  /** The set the image belongs to: the saver writes the result's entry into its set file. */
  set?: Omit<SetTarget, 'keepHeader'>;
}

// Up to 480 px, less in a short window, so that the prompt and the buttons below stay in view at
// the default 1280 × 800 (the canvas follows the box's measured size).
const VIEW_HEIGHT = 'clamp(240px, calc(100vh - 380px), 480px)';
const TOOLS: Array<[InpaintTool, string]> = [
  ['box', '框选'],
  ['lasso', '自由选'],
  ['brush', '画笔'],
  ['eraser', '橡皮擦'],
];
const LAYER = { position: 'absolute', inset: 0, width: '100%', height: '100%' } as const;

export function InpaintEditor({ imageUrl, originalFilePath, onSaved, set }: InpaintEditorProps) {
  const { message } = AntApp.useApp();
  const [editingUrl, setEditingUrl] = useState(imageUrl ?? '');
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);
  // The label prices the size this image is submitted at (the size plan of the redraw); until the
  // picture has loaded that size is unknown, so is the price.
  const cost = useSubmissionCost(natural ? inpaintPriceSubmission(natural.width, natural.height) : null);
  const [prompt, setPrompt] = useState('');
  const redrawRun = useOneRun('inpaint-editor', 'redraw');
  const busy = redrawRun.busy;
  const runStep = useRunStep();
  const hasImage = !!editingUrl;
  const mask = useMaskPainting(natural, hasImage && !busy);
  const { fit, tool } = mask;
  const shopRoot = useStore((s) => s.currentProject?.rootPath ?? '');
  const [taskId, setTaskId] = useState<RunningTaskId | undefined>(undefined);
  const { save, shownUrl, saveNow } = useInpaintSave(taskId, originalFilePath, onSaved);

  // The saved result becomes the image edited next.
  useEffect(() => {
    if (shownUrl) setEditingUrl(shownUrl);
  }, [shownUrl]);

  // New props start over.
  useEffect(() => {
    setEditingUrl(imageUrl ?? '');
    setNatural(null);
    setPrompt('');
    setTaskId(undefined);
    mask.restart();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [imageUrl, originalFilePath]);

  const redraw = () => redrawRun.run(redrawNow);
  const redrawNow = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    if (!editingUrl || !mask.maskRef.current) return;
    runStep.to('正在准备图片和蒙版');
    try {
      const out = await redrawMasked({ imageUrl: editingUrl, mask: mask.maskRef.current, fit, natural, prompt, tool, step: runStep.to, sourcePath: originalFilePath, shopRoot, set });
      if (out.kind === 'no-mask') return void message.warning('请先绘制蒙版区域');
      if (out.kind === 'failed') return void message.error(out.text);
      setTaskId(out.taskId);
      mask.wipe();
    } catch (e) {
      message.error(detailText(e, '提交失败'));
    } finally {
      runStep.end();
    }
  };

  return (
    <div data-testid="inpaint-editor">
      <Space wrap style={{ marginBottom: 8 }}>
        {TOOLS.map(([t, label]) => (
          <Button key={t} type={tool === t ? 'primary' : 'default'} disabled={!hasImage} onClick={() => mask.setTool(t)}>
            {label}
          </Button>
        ))}
        {paintsStrokes(tool) && (
          <Space>
            <span>{`大小: ${mask.brush}px`}</span>
            <Slider min={5} max={100} value={mask.brush} onChange={(v) => mask.setBrush(v)} style={{ width: 140 }} disabled={!hasImage} />
          </Space>
        )}
        <Button onClick={mask.undo} disabled={!hasImage || !mask.canUndo}>
          撤销
        </Button>
        <Button onClick={mask.clearMask} disabled={!hasImage}>
          清除蒙版
        </Button>
      </Space>
      <div ref={mask.wrapRef} style={{ position: 'relative', height: VIEW_HEIGHT, background: '#1f1f1f', borderRadius: 6, overflow: 'hidden' }}>
        {hasImage ? (
          <>
            <img
              data-testid="inpaint-image"
              src={editingUrl}
              alt=""
              draggable={false}
              onLoad={(e) => {
                const el = e.currentTarget;
                if (!natural || natural.width !== el.naturalWidth || natural.height !== el.naturalHeight) setNatural({ width: el.naturalWidth, height: el.naturalHeight });
              }}
              style={{ position: 'absolute', left: fit.x, top: fit.y, width: fit.w, height: fit.h, userSelect: 'none' }}
            />
            <canvas ref={mask.maskRef} data-testid="inpaint-mask" width={mask.canvasSize.width} height={mask.canvasSize.height} style={LAYER} />
            <canvas
              ref={mask.previewRef}
              width={mask.canvasSize.width}
              height={mask.canvasSize.height}
              {...mask.pointer}
              style={{ ...LAYER, cursor: 'crosshair', touchAction: 'none' }}
            />
          </>
        ) : (
          <div style={{ color: '#999', height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>请先选择或上传图片</div>
        )}
        {busy && (
          <div style={{ position: 'absolute', inset: 0, background: 'rgba(0,0,0,0.45)', display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#fff' }}>
            <Spin /> <span style={{ marginLeft: 8 }}>正在处理...</span>
          </div>
        )}
      </div>
      <Typography.Paragraph style={{ margin: '12px 0 4px' }}>提示词（描述你想在蒙版区域生成的内容）：</Typography.Paragraph>
      <Input.TextArea
        rows={3}
        value={prompt}
        onChange={(e) => setPrompt(e.target.value)}
        placeholder={hasImage ? '输入局部重绘的提示词...' : '请先选择或上传图片'}
        disabled={busy || !hasImage}
      />
      <ActionArea style={{ marginTop: 10 }} step={runStep.step}>
        <Space>
          <Button type="primary" onClick={() => void redraw()} disabled={!prompt.trim() || !hasImage || !natural} loading={busy}>
            {priceLabel('重绘', cost)}
          </Button>
          <Button onClick={saveNow} disabled={!hasImage || taskId === undefined || busy}>
            保存
          </Button>
          {save.state === 'pending' && <UnsavedMark testId="inpaint-unsaved" text={`未保存：${save.reason ?? ''}`} />}
        </Space>
      </ActionArea>
    </div>
  );
}

export default InpaintEditor;
