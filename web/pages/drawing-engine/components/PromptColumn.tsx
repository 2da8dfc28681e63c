// The engine's prompt column: the reference strip, the prompt box with its "@N" picker, the size,
// count and batch controls, creative expansion, the decorator row, the batch sizes and, when
// inpainting, the mask canvas over the first reference.

import { Alert, Button, Card, Checkbox, InputNumber, Select, Space, Switch } from 'antd';
import { GlobalSizeSelector } from '../../../kits/generation/GlobalSizeSelector';
import { Labelled } from '../../../kits/generation/Labelled';
import { MentionPrompt } from '../../all-power-drawing/components/MentionPrompt';
import { BATCH_SIZE_PRESETS, type EngineReference } from '../engineModel';
import { MAX_REFS, type EngineMemory, type MemorySetter } from '../state';
import { MaskCanvas } from '../tools/MaskCanvas';
import { DECORATOR_STYLES, SCENE_ORDER } from '../tools/promptEnhancer';
import type { Decorator } from '../tools/useDecorator';
import { compactPriceLabel } from '../../../kits/generation/priceLabel';

const THUMB = 72;
const MAX_QUANTITY = 9;

function ReferenceStrip({ refs, onRemove, onAddFiles }: { refs: EngineReference[]; onRemove: (id: string) => void; onAddFiles: (files: FileList | null) => void }) {
  return (
    <div style={{ display: 'flex', gap: 6, flexWrap: 'wrap' }} data-testid="engine-refs">
      {refs.map((r, i) => (
        <div key={r.id} style={{ position: 'relative', width: THUMB, height: THUMB }}>
          <img src={r.url} alt={`@${i + 1}`} style={{ width: THUMB, height: THUMB, objectFit: 'cover', borderRadius: 4 }} />
          <span style={{ position: 'absolute', left: 2, top: 2, background: '#1677ff', color: '#fff', fontSize: 11, padding: '0 3px', borderRadius: 3 }}>@{i + 1}</span>
          <span role="button" aria-label="移除参考图" onClick={() => onRemove(r.id)} style={{ position: 'absolute', right: 2, top: 0, cursor: 'pointer', color: '#fff', textShadow: '0 0 2px #000' }}>
            ×
          </span>
        </div>
      ))}
      {refs.length < MAX_REFS && (
        <label style={{ width: THUMB, height: THUMB, border: '1px dashed #d9d9d9', borderRadius: 4, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer' }}>
          +
          <input type="file" accept="image/*" multiple hidden data-testid="engine-ref-input" onChange={(e) => onAddFiles(e.target.files)} />
        </label>
      )}
    </div>
  );
}

function DecoratorRow({ decorator }: { decorator: Decorator }) {
  const { decor } = decorator;
  return (
    <Space wrap>
      <Switch checked={decor.on} onChange={decorator.toggle} aria-label="自动润饰" /> 自动润饰
      <Labelled label="风格">
        <Select style={{ width: 90 }} disabled={!decor.on} value={decor.style} options={DECORATOR_STYLES.map((s) => ({ value: s.label, label: s.label }))} onChange={decorator.chooseStyle} />
      </Labelled>
      <Labelled label="场景">
        <Select style={{ width: 90 }} disabled={!decor.on} value={decor.scene} options={SCENE_ORDER.map((s) => ({ value: s, label: s }))} onChange={decorator.chooseScene} />
      </Labelled>
    </Space>
  );
}

interface Props {
  memory: EngineMemory;
  set: MemorySetter;
  refs: EngineReference[];
  onRemoveRef: (id: string) => void;
  onAddFiles: (files: FileList | null) => void;
  decorator: Decorator;
  forbidden: string[];
  creative: { cost: number; busy: boolean; run: () => void };
  mask: string;
  /** A mask painted (or cleared, ""), with the canvas it was painted on. */
  onMask: (url: string, canvas: HTMLCanvasElement | null) => void;
  onMaskRestored: (canvas: HTMLCanvasElement) => void;
}

export function PromptColumn({ memory, set, refs, onRemoveRef, onAddFiles, decorator, forbidden, creative, mask, onMask, onMaskRestored }: Props) {
  const { prompt, batchMode, advancedParams } = memory;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <ReferenceStrip refs={refs} onRemove={onRemoveRef} onAddFiles={onAddFiles} />
      <MentionPrompt
        value={prompt}
        onChange={decorator.onPromptChange}
        assets={refs.map((r, i) => ({ id: r.id, url: r.url, type: r.type, name: `参考图 ${i + 1}` }))}
        rows={4}
        placeholder="描述商品、风格、构图、背景、光照等... 输入 @ 选择参考图"
      />
      {forbidden.length > 0 && <Alert type="warning" showIcon message={`检测到违规词：${forbidden.join('、')}`} />}
      <Space wrap>
        {!batchMode && <GlobalSizeSelector modelId={memory.selectedModel} onSizeChange={(v) => set('sizeValue', v)} defaultRatio={memory.sizeValue.ratio} />}
        <Labelled label="数量">
          <InputNumber
            aria-label="数量"
            min={1}
            max={MAX_QUANTITY}
            value={advancedParams.quantity}
            onChange={(v) => set('advancedParams', { ...advancedParams, quantity: Math.min(MAX_QUANTITY, Math.max(1, Number(v) || 1)) })}
          />
        </Labelled>
        <Switch checkedChildren="批" unCheckedChildren="单" checked={batchMode} onChange={(on) => set('batchMode', on)} aria-label="批量模式" />
        <Button loading={creative.busy} disabled={!prompt.trim()} onClick={creative.run}>
          {compactPriceLabel('创意拓展', creative.cost)}
        </Button>
      </Space>
      <DecoratorRow decorator={decorator} />
      {batchMode && (
        <Card size="small" title="批量尺寸">
          <Checkbox.Group value={memory.batchSizes} onChange={(v) => v.length > 0 && set('batchSizes', v as string[])} options={BATCH_SIZE_PRESETS.map((p) => ({ value: p.key, label: p.label }))} />
        </Card>
      )}
      {memory.drawingMode === 'inpaint' && refs[0] && (
        <MaskCanvas
          imageUrl={refs[0].url}
          mode={memory.inpaintMode}
          onModeChange={(m) => set('inpaintMode', m)}
          brushSize={memory.brushSize}
          onBrushSize={(n) => set('brushSize', n)}
          onMask={onMask}
          restoreFrom={mask}
          onRestored={onMaskRestored}
        />
      )}
    </Space>
  );
}
