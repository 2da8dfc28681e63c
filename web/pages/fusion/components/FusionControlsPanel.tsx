// The twelve fusion parameters, collapsible, with the link back to the mode's defaults.
import { Collapse, Select, Typography } from 'antd';
import { fusionControls, type FusionControlKey, type FusionControls } from '../../../presets/fusion';

interface Props {
  controls: FusionControls;
  prefilled: boolean;
  onChange: (key: FusionControlKey, value: string) => void;
  onRestoreDefaults: () => void;
}

export function FusionControlsPanel({ controls, prefilled, onChange, onRestoreDefaults }: Props) {
  return (
    <Collapse
      size="small"
      items={[
        {
          key: 'controls',
          label: `融合创作参数 ${prefilled ? '(已预填)' : '(按模式默认)'}`,
          extra: (
            <Typography.Link
              onClick={(e) => {
                e.stopPropagation();
                onRestoreDefaults();
              }}
            >
              恢复默认
            </Typography.Link>
          ),
          children: (
            <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }} data-testid="fusion-controls">
              {fusionControls.map((c) => (
                <label key={c.key} style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
                  <span style={{ fontSize: 12, color: '#666' }}>{c.label}</span>
                  <Select
                    size="small"
                    data-testid={`fusion-control-${c.key}`}
                    value={controls[c.key]}
                    onChange={(v) => onChange(c.key, v)}
                    options={c.options.map((o) => ({ value: o.value, label: o.label }))}
                  />
                </label>
              ))}
            </div>
          ),
        },
      ]}
    />
  );
}
