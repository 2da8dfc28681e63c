// The free drawing page's middle column: the prompt with "@" references, the reference strip,
// size and count, and the creative expansion.
import { Button, Card, InputNumber, Select, Space } from 'antd';
import { CREATIVE_STYLE_CATEGORIES } from '../../../presets/drawing';
import { GlobalSizeSelector } from '../../../kits/generation/GlobalSizeSelector';
import { MAX_ASSETS, type DrawingMemory, type DrawingSettings } from '../state';
import { AssetStrip } from './AssetStrip';
import { MentionPrompt } from './MentionPrompt';
import { compactPriceLabel } from '../../../kits/generation/priceLabel';

const STYLE_OPTIONS = [
  { value: 'none', label: '通用' },
  ...CREATIVE_STYLE_CATEGORIES.flatMap((c) => [
    { value: `__${c.key}`, label: `— ${c.label} —`, disabled: true },
    ...c.styles.map((st) => ({ value: st.key, label: st.label })),
  ]),
];

export interface PromptColumnProps {
  memory: DrawingMemory;
  settings: DrawingSettings;
  drawingModel: string;
  uploading: boolean;
  onAddFiles: (files: File[]) => void;
  creative: { cost: number; busy: boolean; disabled: boolean; run: () => void };
}

export function PromptColumn({ memory, settings, drawingModel, uploading, onAddFiles, creative }: PromptColumnProps) {
  const { prompt, setPrompt, assets, setAssets, sizeValue, setSizeValue } = memory;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small" title="原始提示词">
        <MentionPrompt value={prompt} onChange={setPrompt} assets={assets} placeholder="输入提示词描述...（输入 @ 引用参考图）" />
      </Card>
      <Card size="small" title="参考图（最多10张）">
        <AssetStrip
          assets={assets}
          max={MAX_ASSETS}
          uploading={uploading}
          onAdd={onAddFiles}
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
          <InputNumber aria-label="数量" min={1} max={9} value={settings.count} onChange={(v) => settings.setCount(Math.min(9, Math.max(1, Number(v) || 1)))} />
        </Space>
        <div style={{ marginTop: 8 }}>创意拓展风格</div>
        <Space.Compact style={{ width: '100%' }}>
          <Select aria-label="创意拓展风格" style={{ flex: 1 }} value={settings.creativeStyle} onChange={settings.setCreativeStyle} options={STYLE_OPTIONS} />
          <Button disabled={creative.disabled} loading={creative.busy} onClick={creative.run}>
            {compactPriceLabel('创意拓展', creative.cost)}
          </Button>
        </Space.Compact>
      </Card>
    </Space>
  );
}
