// The mode switch and the run's settings: scene theme and quantity (pure-AI scenes only), the two
// models, ratio and size.
import { Segmented, Select, Tooltip } from 'antd';
import type { ReactNode } from 'react';
import { FUSION_SCENE_THEMES, type FusionMode } from '../../../presets/fusion';
import { ModelSelect } from '../../../services/models/ModelSelect';
import { FUSION_MODES, QUANTITY_OPTIONS, type FusionParams } from '../state';
import type { FusionModels } from '../models';

interface Props {
  params: FusionParams;
  models: FusionModels;
  onMode: (mode: FusionMode) => void;
  setParams: (patch: Partial<FusionParams>) => void;
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label>
      <div style={{ fontSize: 12, color: '#666' }}>{label}</div>
      {children}
    </label>
  );
}

export function FusionSettings({ params, models, onMode, setParams }: Props) {
  const { sizes } = models;
  const pureAi = params.mode === 'pure_ai';
  return (
    <>
      <Segmented block value={params.mode} onChange={(v) => onMode(v as FusionMode)} options={FUSION_MODES.map((m) => ({ value: m.value, label: <Tooltip title={m.description}>{m.label}</Tooltip> }))} />
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }}>
        {pureAi && (
          <Field label="场景主题">
            <Select style={{ width: '100%' }} value={params.sceneTheme} onChange={(sceneTheme) => setParams({ sceneTheme })} options={FUSION_SCENE_THEMES.map((t) => ({ value: t.value, label: t.label }))} />
          </Field>
        )}
        <Field label="语言模型">
          <ModelSelect value={models.languageModel} options={models.analysisOptions} onChange={(v: string) => models.setLanguageModel(v)} style={{ width: '100%' }} />
        </Field>
        <Field label="绘图模型">
          <ModelSelect value={models.drawingModel} options={models.drawingOptions} onChange={(v: string) => models.setDrawingModel(v)} style={{ width: '100%' }} />
        </Field>
        <Field label="比率">
          <Select style={{ width: '100%' }} value={params.aspectRatio} onChange={(aspectRatio) => setParams({ aspectRatio })} options={sizes.ratioOptions} />
        </Field>
        <Field label="尺寸">
          <Select style={{ width: '100%' }} value={params.resolution} disabled={!!sizes.forcedResolution} onChange={(resolution) => setParams({ resolution })} options={sizes.resolutionOptions} />
        </Field>
        {pureAi && (
          <Field label="数量">
            <Select style={{ width: '100%' }} value={params.quantity} onChange={(quantity) => setParams({ quantity })} options={QUANTITY_OPTIONS} />
          </Field>
        )}
      </div>
    </>
  );
}
