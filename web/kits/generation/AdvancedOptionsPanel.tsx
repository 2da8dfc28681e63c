import { Badge, Checkbox, Collapse, Space, Typography } from 'antd';
import { ScaleReferencePicker, type ScaleReferenceChange } from './ScaleReferencePicker';
import { advancedOptionsSummary, deriveScaleControl, type AdvancedOptions } from './advancedOptions';

export interface AdvancedOptionsPanelProps {
  value: AdvancedOptions;
  onChange: (next: AdvancedOptions) => void;
}

const on = (show: boolean) => (show ? <Badge count="ON" style={{ backgroundColor: '#52c41a', marginLeft: 8 }} /> : null);

export function AdvancedOptionsPanel({ value, onChange }: AdvancedOptionsPanelProps) {
  const applyScale = (change: ScaleReferenceChange) => {
    const scaleRefs = change.scaleRefs ?? value.scaleRefs;
    onChange({
      ...value,
      ...change,
      scaleRefs,
      scaleControl: change.scaleRefs ? deriveScaleControl(value.scaleControl, scaleRefs) : value.scaleControl,
    });
  };
  const summary = advancedOptionsSummary(value);
  return (
    <div data-testid="advanced-options">
      <Collapse
        bordered={false}
        size="small"
        items={[
          {
            key: 'text',
            label: (
              <span>
                商品文字保护{on(value.preserveText)}
              </span>
            ),
            children: (
              <Space direction="vertical" size={4}>
                <Checkbox checked={value.preserveText} onChange={(e) => onChange({ ...value, preserveText: e.target.checked })}>
                  文字当图案（禁止提取为字体）
                </Checkbox>
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                  变体字/错字/设计字体保护：商品文字保持原样，不被识别为标准字体重新渲染
                </Typography.Text>
              </Space>
            ),
          },
          {
            key: 'scale',
            label: (
              <span>
                体量比例控制{on(value.scaleRefs.length > 0)}
              </span>
            ),
            children: (
              <Space direction="vertical" size={6} style={{ width: '100%' }}>
                <ScaleReferencePicker value={value.scaleRefs} strictness={value.scaleStrictness} onChange={applyScale} />
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                  用日常参照物锁定真实体量，避免商品看起来过大或缩小成玩具。
                </Typography.Text>
              </Space>
            ),
          },
        ]}
      />
      {summary && (
        <Typography.Text type="secondary" style={{ fontSize: 12, display: 'block', marginTop: 4 }}>
          {summary}
        </Typography.Text>
      )}
    </div>
  );
}
