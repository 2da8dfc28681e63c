// The inspiration page's input column: images, models, prompt box, analysis, sizes, structure,
// style mode, generation, advanced options, font, platform and language.
import { Button, Checkbox, Space, Tooltip } from 'antd';
import type { AdvancedOptions } from '../../../kits/generation/advancedOptions';
import { AdvancedOptionsPanel } from '../../../kits/generation/AdvancedOptionsPanel';
import { BRIEF_PLACEHOLDER, ParamSection, SetGenerateArea, SetInputSections, SetOutputChoices, SetSizeRow, SUPPLEMENT_PLACEHOLDER } from '../../../kits/generation/sets';
import { priceLabel } from '../../../kits/generation/priceLabel';
import type { SetColumnProps, SetInputLook } from '../../../kits/generation/sets';
import { MAX_IMAGES, presetOf, type InspirationParams, type InspirationPresetId } from '../state';

const INPUT_LOOK: SetInputLook = { testPrefix: 'insp', styleTitle: '风格图', max: MAX_IMAGES, activeTestId: 'insp-active-screen' };

export interface InputColumnProps extends SetColumnProps<InspirationParams> {
  canGenerate: boolean;
  onActiveScreen: (key: string) => void;
  analysisError: string;
  onPresetChange: (id: InspirationPresetId) => void;
  advancedOptions: AdvancedOptions;
  onAdvancedOptions: (next: AdvancedOptions) => void;
}

export function InputColumn(p: InputColumnProps) {
  const preset = presetOf(p.params.structurePresetId);
  const ticked = p.params.enabledStructures;
  const active = p.hasAnalysis ? p.params.activeStructurePromptKey : '';

  return (
    <div data-testid="insp-inputs" style={{ display: 'flex', flexDirection: 'column' }}>
      <SetInputSections
        {...p}
        look={INPUT_LOOK}
        activeKey={active}
        items={preset.items.filter((i) => ticked.includes(i.key)).map((i) => ({ label: i.uiLabel, value: i.key }))}
        onActive={p.onActiveScreen}
        placeholder={active ? BRIEF_PLACEHOLDER : SUPPLEMENT_PLACEHOLDER}
      />
      <Space style={{ marginBottom: 12 }} wrap>
        <Tooltip title="清空分析结果">
          <Button onClick={p.onClearAnalysis} data-testid="insp-clear-analysis">清空</Button>
        </Tooltip>
      </Space>
      {p.analysisError && <div style={{ color: '#ff4d4f', marginBottom: 8 }} data-testid="insp-analysis-error">{p.analysisError}</div>}
      <SetSizeRow aspectRatio={p.params.aspectRatio} resolution={p.params.resolution} sizeOptions={p.sizeOptions} onChange={p.setParams} ratioTestId="insp-ratio" />
      <ParamSection title="详情页结构">
        <>
          <Space wrap style={{ marginBottom: 6 }}>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: preset.items.map((i) => i.key) })}>全选</Button>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: [] })}>清空</Button>
            <span>风格图</span>
            <Tooltip title="复用：风格图直接进入绘图参考，尽量保留人物/道具/情景/光影。">
              <Button size="small" type={p.params.styleImageMode === 'reuse' ? 'primary' : 'default'} onClick={() => p.setParams({ styleImageMode: 'reuse' })} data-testid="insp-mode-reuse">复用</Button>
            </Tooltip>
            <Tooltip title="参考：风格图只转成 StyleDNA 文本，不直接进入绘图，降低复刻风险。">
              <Button size="small" type={p.params.styleImageMode === 'reference' ? 'primary' : 'default'} onClick={() => p.setParams({ styleImageMode: 'reference' })} data-testid="insp-mode-reference">参考</Button>
            </Tooltip>
            <Button size="small" type={p.params.structurePresetId === 'classic' ? 'primary' : 'default'} onClick={() => p.onPresetChange('classic')} data-testid="insp-preset-classic">经典版</Button>
            <Button size="small" type={p.params.structurePresetId === 'control' ? 'primary' : 'default'} onClick={() => p.onPresetChange('control')} data-testid="insp-preset-control">专业版</Button>
          </Space>
          <Checkbox.Group
            style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(112px, 1fr))', gap: 4, whiteSpace: 'nowrap' }}
            value={ticked}
            onChange={(v) => p.setParams({ enabledStructures: preset.items.map((i) => i.key).filter((k) => (v as string[]).includes(k)) })}
          >
            {preset.items.map((i) => (
              <Checkbox key={i.key} value={i.key} data-testid={'insp-screen-' + i.key}>
                {i.uiLabel}
              </Checkbox>
            ))}
          </Checkbox.Group>
        </>
      </ParamSection>
      <div style={{ marginBottom: 12 }}>
        <AdvancedOptionsPanel value={p.advancedOptions} onChange={p.onAdvancedOptions} />
      </div>
      <SetOutputChoices params={p.params} setParams={p.setParams} platformTestId="insp-platform" />
      <SetGenerateArea {...p} testPrefix="insp" disabled={!p.canGenerate} label="生成详情页"
        before={
          <Tooltip title={p.analysisError || undefined}>
            <Button block loading={p.analyzing} disabled={p.productImages.length === 0} onClick={p.onAnalyze} data-testid="insp-analyze">
              {priceLabel('灵感分析', p.analysisCost)}
            </Button>
          </Tooltip>
        }
      />
    </div>
  );
}
