// The engine's settings column: the two models and the mode buttons, the advanced parameters,
// the outpaint margins, the view switches and the refinement controls with the negative prompt.

import { Button, Card, Checkbox, Collapse, Input, InputNumber, Select, Slider, Space, Switch, Tag, Tooltip } from 'antd';
import { useStore } from '../../../shell/store';
import { ENGINE_REFINE_KEYS, REFINE_FIELDS, VIEW_SWITCHES } from '../../../presets/drawing';
import { ModelSelect } from '../../../services/models/ModelSelect';
import { Labelled } from '../../../kits/generation/Labelled';
import { toast } from '../../../kits/generation/toast';
import { MODE_BUTTONS, SAMPLERS, modeAllowed, type Outpaint } from '../engineModel';
import type { EngineMemory, MemorySetter } from '../state';
import type { EngineModels } from '../useEngineModels';
import { withOutpaintWording } from '../tools/promptEnhancer';

interface Props {
  memory: EngineMemory;
  set: MemorySetter;
  models: EngineModels;
  /** The size drawn, margins included. */
  finalSize: { width: number; height: number };
}

const SIDES: ReadonlyArray<[keyof Outpaint, string]> = [
  ['top', '上'],
  ['bottom', '下'],
  ['left', '左'],
  ['right', '右'],
];

function ModelCard({ memory, set, models }: Omit<Props, 'finalSize'>) {
  const outputLanguage = useStore((s) => s.outputLanguage);
  const setOutputLanguage = useStore((s) => s.setOutputLanguage);
  const mode = memory.drawingMode;
  return (
    <Card size="small" title="模型配置">
      <div>语言模型</div>
      <ModelSelect aria-label="语言模型" style={{ width: '100%' }} value={models.languageModel || undefined} onChange={(v) => models.setLanguageModel(String(v))} options={models.languageOptions} />
      <div style={{ marginTop: 8 }}>绘图模型</div>
      <ModelSelect aria-label="绘图模型" style={{ width: '100%' }} value={models.drawingValue} onChange={(v) => set('selectedModel', String(v))} options={models.drawingOptions} />
      <Space style={{ marginTop: 8 }} wrap>
        {MODE_BUTTONS.map((m) => (
          <Tooltip key={m.mode} title={m.hint}>
            <Button size="small" type={mode === m.mode ? 'primary' : 'default'} disabled={!modeAllowed(m.mode, models.capabilities)} onClick={() => set('drawingMode', mode === m.mode ? 'text2img' : m.mode)}>
              {m.label}
            </Button>
          </Tooltip>
        ))}
        <Labelled label="输出:">
          <Switch checkedChildren="中文" unCheckedChildren="English" checked={outputLanguage !== 'en'} onChange={(zh) => setOutputLanguage(zh ? 'zh' : 'en')} />
        </Labelled>
      </Space>
    </Card>
  );
}

function AdvancedParams({ memory, set }: Pick<Props, 'memory' | 'set'>) {
  const a = memory.advancedParams;
  const change = (patch: Partial<typeof a>) => set('advancedParams', { ...a, ...patch });
  return (
    <Collapse
      size="small"
      items={[
        {
          key: 'adv',
          label: (
            <span>
              高级参数 <Switch size="small" checked={memory.submitAdvancedParams} onClick={(_v, e) => e.stopPropagation()} onChange={(on) => set('submitAdvancedParams', on)} /> 提交高级参数
            </span>
          ),
          children: (
            <Space direction="vertical" style={{ width: '100%' }}>
              <span>采样步数 {a.steps}</span>
              <Slider min={10} max={50} value={a.steps} onChange={(steps) => change({ steps })} />
              <span>CFG Scale {a.cfgScale}</span>
              <Slider min={1} max={30} step={0.5} value={a.cfgScale} onChange={(cfgScale) => change({ cfgScale })} />
              <span>采样器</span>
              <Select value={a.sampler} options={SAMPLERS} onChange={(sampler) => change({ sampler })} />
              <span>随机种子</span>
              <InputNumber placeholder="随机" value={a.seed ?? undefined} onChange={(v) => change({ seed: v === null || v === undefined ? null : Number(v) })} />
            </Space>
          ),
        },
      ]}
    />
  );
}

function OutpaintCard({ memory, set, finalSize }: Omit<Props, 'models'>) {
  const sizes = memory.outpaintSizes;
  const addWording = () => {
    const r = withOutpaintWording(memory.prompt);
    set('prompt', r.prompt);
    toast(r.added ? 'success' : 'info', r.added ? '已添加自动扩图提示词' : '扩图提示词已存在');
  };
  return (
    <Card size="small" title="扩图尺寸设置">
      {SIDES.map(([side, label]) => (
        <div key={side}>
          {label} {sizes[side]}
          <Slider min={0} max={512} step={32} value={sizes[side]} onChange={(v) => set('outpaintSizes', { ...sizes, [side]: v })} />
        </div>
      ))}
      <Button type="link" onClick={addWording}>
        智能扩图提示词
      </Button>
      <div>
        最终尺寸: {finalSize.width} × {finalSize.height}
      </div>
    </Card>
  );
}

function ViewSwitches({ memory, set }: Pick<Props, 'memory' | 'set'>) {
  return (
    <Card size="small" title="视图开关" extra={<Switch size="small" checked={memory.viewEnabled} onChange={(on) => set('viewEnabled', on)} aria-label="视图开关" />}>
      {VIEW_SWITCHES.map((g) => (
        <div key={g.group}>
          {g.switches.map((w) => (
            <Tag.CheckableTag
              key={w.key}
              checked={memory.activeSwitches.includes(w.key)}
              onChange={(on) => set('activeSwitches', (o) => (on ? [...o, w.key] : o.filter((k) => k !== w.key)))}
            >
              {w.label}
            </Tag.CheckableTag>
          ))}
        </div>
      ))}
    </Card>
  );
}

function RefineControls({ memory, set }: Pick<Props, 'memory' | 'set'>) {
  const config = memory.enhanceConfig;
  return (
    <Card size="small" title="润饰控件">
      {ENGINE_REFINE_KEYS.filter((k) => k !== 'autoFillMissing').map((k) => {
        const f = REFINE_FIELDS.find((x) => x.key === k)!;
        return (
          <div key={k} style={{ display: 'flex', gap: 6, alignItems: 'center', fontSize: 12, marginTop: 4 }}>
            <span style={{ width: 72 }}>{f.label}</span>
            <Select size="small" style={{ flex: 1 }} value={String(config[k])} options={f.options.map((o) => ({ value: o.value, label: o.label }))} onChange={(v) => set('enhanceConfig', { ...config, [k]: v })} />
          </div>
        );
      })}
      <Checkbox style={{ marginTop: 6 }} checked={config.autoFillMissing} onChange={(e) => set('enhanceConfig', { ...config, autoFillMissing: e.target.checked })}>
        自动补全缺失维度
      </Checkbox>
      <div style={{ marginTop: 8 }}>负面提示词（可选）</div>
      <Input.TextArea aria-label="负面提示词" rows={2} value={memory.negativePrompt} onChange={(e) => set('negativePrompt', e.target.value)} />
    </Card>
  );
}

export function SettingsColumn(props: Props) {
  return (
    <>
      <ModelCard {...props} />
      <AdvancedParams {...props} />
      {props.memory.drawingMode === 'outpaint' && <OutpaintCard {...props} />}
      <ViewSwitches {...props} />
      <RefineControls {...props} />
    </>
  );
}
