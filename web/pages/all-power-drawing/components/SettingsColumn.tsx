// The free drawing page's left column: the two models, the layout type and view switches, the
// refinement controls and the font block.
import { Card, Select, Space, Switch, Tag } from 'antd';
import { DESIGN_TYPE_NAMES, REFINE_FIELDS, REFINE_SECTIONS, VIEW_SWITCHES, designTypeSwitches } from '../../../presets/drawing';
import { ModelSelect } from '../../../services/models/ModelSelect';
import { FontTemplateSelector } from '../../../kits/generation/FontTemplateSelector';
import type { DrawingSettings } from '../state';
import type { DrawingModels } from '../useDrawingModels';

export interface SettingsColumnProps {
  models: DrawingModels;
  settings: DrawingSettings;
}

export function SettingsColumn({ models, settings }: SettingsColumnProps) {
  const { designType, setDesignType, switches, setSwitches, refineOn, setRefineOn, refine, setRefine } = settings;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small">
        <div>语言模型</div>
        <ModelSelect
          aria-label="语言模型"
          style={{ width: '100%' }}
          value={models.languageModel || undefined}
          onChange={(v) => models.setLanguageModel(String(v))}
          options={models.languageOptions}
        />
        <div style={{ marginTop: 8 }}>绘图模型</div>
        <ModelSelect
          aria-label="绘图模型"
          style={{ width: '100%' }}
          value={models.drawingModel || undefined}
          onChange={(v) => models.setDrawingModel(String(v))}
          options={models.drawingOptions}
        />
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
      <FontTemplateSelector value={settings.font} onChange={settings.setFont} />
    </Space>
  );
}
