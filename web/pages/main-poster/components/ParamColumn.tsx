// The poster page's parameter column: images, models, prompt box, analysis, sizes, mode,
// directions, creative controls, font, platform, language.
import { Button, Checkbox, Collapse, Radio, Select, Space, Tag, Tooltip } from 'antd';
import { SCALE_REFERENCES, SCALE_STRICTNESS_LEVELS } from '../../../presets/scaleReferences';
import {
  CREATIVE_CONTROL_OPTIONS,
  CREATIVE_GROUP_KEYS,
  CREATIVE_GROUP_LABELS,
  coreKeys,
  defaultCreativeControls,
  getStructurePreset,
  isHardGoods,
  type CreativeControls,
} from '../../../presets/poster';
import { summarizeCastPlan, type CastPlan } from '../../../kits/generation/sets/setLayoutPlan';
import { BRIEF_PLACEHOLDER, ParamSection, SetGenerateArea, SetInputSections, SetOutputChoices, SetSizeRow, SUPPLEMENT_PLACEHOLDER } from '../../../kits/generation/sets';
import { priceLabel } from '../../../kits/generation/priceLabel';
import type { SetColumnProps, SetInputLook } from '../../../kits/generation/sets';
import { MAX_IMAGES, type PosterParams } from '../state';

const INPUT_LOOK: SetInputLook = { testPrefix: 'poster', styleTitle: '[可选]风格图(人物/场景)', max: MAX_IMAGES };

export interface ParamColumnProps extends SetColumnProps<PosterParams> {
  onActiveDirection: (key: string) => void;
  onPresetChange: (id: 'classic' | 'control') => void;
  category: string;
  cast: CastPlan | null;
}

export function ParamColumn(p: ParamColumnProps) {
  const preset = getStructurePreset(p.params.structurePresetId);
  const selected = p.params.enabledStructures;
  const controls = p.params.creativeControls;
  const setControls = (c: Partial<CreativeControls>) => p.setParams({ creativeControls: { ...controls, ...c } });
  const hard = isHardGoods(p.category) && controls.scaleRefs.length === 0;
  const section = (title: string, body: React.ReactNode) => <ParamSection title={title}>{body}</ParamSection>;

  return (
    <div data-testid="poster-params" style={{ display: 'flex', flexDirection: 'column' }}>
      <SetInputSections
        {...p}
        look={INPUT_LOOK}
        activeKey={p.params.activeStructurePromptKey}
        items={preset.items.filter((i) => selected.includes(i.key)).map((i) => ({ label: i.label, value: i.key }))}
        onActive={p.onActiveDirection}
        placeholder={p.params.activeStructurePromptKey ? BRIEF_PLACEHOLDER : p.hasAnalysis ? '' : SUPPLEMENT_PLACEHOLDER}
      />
      <Space style={{ marginBottom: 12 }} wrap>
        <Button onClick={p.onClearAnalysis}>清空分析结果</Button>
      </Space>
      <SetSizeRow aspectRatio={p.params.aspectRatio} resolution={p.params.resolution} sizeOptions={p.sizeOptions} onChange={p.setParams} />
      {section(
        '生成模式',
        <Radio.Group value={p.params.structurePresetId} onChange={(e) => p.onPresetChange(e.target.value)} optionType="button">
          <Radio.Button value="classic">电商</Radio.Button>
          <Radio.Button value="control">海报</Radio.Button>
        </Radio.Group>,
      )}
      {section(
        '风格',
        <Radio.Group value={p.params.styleImageMode} onChange={(e) => p.setParams({ styleImageMode: e.target.value })} optionType="button">
          <Tooltip title="只参考风格：风格图用于分析场景、光影、构图、色彩、版式和人物氛围；绘图时不直接传入风格图，默认更安全。">
            <Radio.Button value="reference">参考</Radio.Button>
          </Tooltip>
          <Tooltip title="复用人物/场景：风格图会随商品图一起进入绘图，适合必须沿用同一模特、空间、道具或强光影关系的情况。">
            <Radio.Button value="reuse">复用</Radio.Button>
          </Tooltip>
        </Radio.Group>,
      )}
      {section(
        preset.label + '方向',
        <>
          <Space wrap style={{ marginBottom: 6 }}>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: coreKeys(preset) })}>核心三张</Button>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: preset.items.map((i) => i.key) })}>全选</Button>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: [] })}>清空</Button>
            <span>已选 {selected.length}</span>
          </Space>
          <div style={{ fontSize: 12, color: '#888', marginBottom: 6 }}>默认核心三张 = 场景吸引 / 卖点理解 / 使用代入；扩展项会沿用同一视觉系统和同等质量。</div>
          <Checkbox.Group
            value={selected}
            onChange={(v) => p.setParams({ enabledStructures: preset.items.map((i) => i.key).filter((k) => (v as string[]).includes(k)) })}
          >
            <Space direction="vertical" size={2}>
              {preset.items.map((i) => (
                <Checkbox key={i.key} value={i.key} data-testid={'poster-direction-' + i.key}>
                  {i.label} {i.group === 'core' && <Tag color="blue">核心</Tag>}
                </Checkbox>
              ))}
            </Space>
          </Checkbox.Group>
        </>,
      )}
      <Collapse
        size="small"
        style={{ marginBottom: 12 }}
        items={[
          {
            key: 'core',
            label: '核心创作参数',
            extra: (
              <a
                onClick={(e) => {
                  e.stopPropagation();
                  p.setParams({ creativeControls: defaultCreativeControls() });
                }}
              >
                恢复默认
              </a>
            ),
            children: (
              <Space direction="vertical" style={{ width: '100%' }}>
                {CREATIVE_GROUP_KEYS.map((g) => (
                  <Space key={g}>
                    <span style={{ width: 56, display: 'inline-block' }}>{CREATIVE_GROUP_LABELS[g]}</span>
                    <Select
                      style={{ width: 180 }}
                      value={controls[g]}
                      options={CREATIVE_CONTROL_OPTIONS[g].map((o) => ({ label: o.label, value: o.value }))}
                      onChange={(v) => setControls({ [g]: v } as Partial<CreativeControls>)}
                    />
                  </Space>
                ))}
              </Space>
            ),
          },
          {
            key: 'scale',
            label: <Tooltip title="家具、家电、箱包等硬质商品建议勾选尺度参照，避免尺寸失真">尺度参照</Tooltip>,
            children: (
              <Space direction="vertical" style={{ width: '100%' }}>
                <Space>
                  <Button size="small" onClick={() => setControls({ scaleRefs: SCALE_REFERENCES.map((r) => r.key) })}>全选</Button>
                  <Button size="small" onClick={() => setControls({ scaleRefs: [] })}>全不选</Button>
                  <span>严格度</span>
                  <Select
                    style={{ width: 170 }}
                    value={controls.scaleStrictness}
                    options={SCALE_STRICTNESS_LEVELS.map((l) => ({ label: l.label, value: l.key }))}
                    onChange={(v) => setControls({ scaleStrictness: v })}
                  />
                </Space>
                <span>参照物(多选,已选 {controls.scaleRefs.length}/{SCALE_REFERENCES.length})</span>
                <Checkbox.Group value={controls.scaleRefs} onChange={(v) => setControls({ scaleRefs: v as string[] })}>
                  <Space direction="vertical" size={2}>
                    {SCALE_REFERENCES.map((r) => (
                      <Checkbox key={r.key} value={r.key}>
                        {r.label}
                      </Checkbox>
                    ))}
                  </Space>
                </Checkbox.Group>
                {hard && <span style={{ color: '#d46b08' }}>⚠ 检测到硬质品类({p.category}),未勾选任何参照物时将自动启用 家具/建筑/日常物件 三类</span>}
              </Space>
            ),
          },
        ]}
      />
      <SetOutputChoices
        params={p.params}
        setParams={p.setParams}
        beforeLanguage={
          p.cast?.enabled &&
          section(
            '群像计划',
            <div style={{ fontSize: 12 }}>
              {p.cast.count === 'group' ? '小群像' : p.cast.count + '人'} · {summarizeCastPlan(p.cast) || '群像未生成详细描述'}
            </div>,
          )
        }
      />
      <SetGenerateArea {...p} testPrefix="poster" disabled={p.productImages.length === 0 || !p.hasAnalysis} label="生成主图海报"
        before={
          <Button block loading={p.analyzing} disabled={p.productImages.length === 0} onClick={p.onAnalyze} data-testid="poster-analyze">
            {priceLabel('创意分析', p.analysisCost)}
          </Button>
        }
      />
    </div>
  );
}
