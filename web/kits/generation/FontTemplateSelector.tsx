import { Card, Select, Space, Switch, Typography } from 'antd';
import {
  DEFAULT_FONT_CONFIG,
  FONT_CATEGORY_PRESETS,
  FONT_OPTION_GROUPS,
  FONT_STYLE_PRESETS,
  applyFontPreset,
  findFontPreset,
  type FontConfig,
} from '../../presets/fontConfig';
import { buildFontPrompt } from '../prompts/vocabularyBlocks';
import { useState } from 'react';

export interface FontTemplateSelectorProps {
  value?: Partial<FontConfig>;
  onChange?: (next: FontConfig) => void;
}

const popup = () => document.body;

export function FontTemplateSelector({ value, onChange }: FontTemplateSelectorProps) {
  const config: FontConfig = { ...DEFAULT_FONT_CONFIG, ...(value ?? {}) };
  const [categoryPreset, setCategoryPreset] = useState<string | undefined>();
  const [stylePreset, setStylePreset] = useState<string | undefined>();
  const choose = (label: string | undefined, list: typeof FONT_CATEGORY_PRESETS) => {
    const p = findFontPreset(list, label);
    if (p) onChange?.(applyFontPreset(config, p));
  };
  return (
    <Card
      size="small"
      title="字体配置"
      data-testid="font-template-selector"
      extra={
        <Space size={6}>
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>
            启用字体控制
          </Typography.Text>
          <Switch size="small" checked={config.enabled} onChange={(enabled) => onChange?.({ ...config, enabled })} />
        </Space>
      }
    >
      <Space wrap size={8} style={{ marginBottom: 8 }}>
        <Select
          allowClear
          size="small"
          style={{ minWidth: 150 }}
          placeholder="品类快速预设"
          value={categoryPreset}
          options={FONT_CATEGORY_PRESETS.map((p) => ({ label: p.label, value: p.label }))}
          onChange={(v?: string) => {
            setCategoryPreset(v);
            choose(v, FONT_CATEGORY_PRESETS);
          }}
          getPopupContainer={popup}
        />
        <Select
          allowClear
          size="small"
          style={{ minWidth: 150 }}
          placeholder="快捷风格"
          value={stylePreset}
          options={FONT_STYLE_PRESETS.map((p) => ({ label: p.label, value: p.label }))}
          onChange={(v?: string) => {
            setStylePreset(v);
            choose(v, FONT_STYLE_PRESETS);
          }}
          getPopupContainer={popup}
        />
      </Space>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(190px, 1fr))', gap: 6 }}>
        {FONT_OPTION_GROUPS.map((g) => (
          <div key={g.field} style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
            <Typography.Text type="secondary" style={{ fontSize: 12, width: 30, flex: 'none' }}>
              {g.label}
            </Typography.Text>
            <Select
              size="small"
              style={{ flex: 1, minWidth: 0 }}
              aria-label={g.label}
              value={config[g.field]}
              options={g.options}
              onChange={(v: string) => onChange?.({ ...config, [g.field]: v })}
              getPopupContainer={popup}
            />
          </div>
        ))}
      </div>
      <div
        style={{
          marginTop: 8,
          padding: 8,
          background: '#fafafa',
          borderRadius: 6,
          fontSize: 12,
          whiteSpace: 'pre-wrap',
          color: '#666',
          maxHeight: 160,
          overflow: 'auto',
        }}
      >
        {config.enabled ? buildFontPrompt(config) : '通用模式 — 不注入字体控制提示词'}
      </div>
    </Card>
  );
}
