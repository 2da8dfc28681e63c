import { QuestionCircleOutlined } from '@ant-design/icons';
import { Checkbox, Select, Space, Tooltip, Typography } from 'antd';
import {
  DEFAULT_SCALE_STRICTNESS,
  SCALE_REFERENCES,
  SCALE_STRICTNESS_LEVELS,
  type ScaleStrictnessKey,
} from '../../presets/scaleReferences';

export interface ScaleReferenceChange {
  scaleRefs?: string[];
  scaleStrictness?: ScaleStrictnessKey;
}

export interface ScaleReferencePickerProps {
  value?: string[];
  strictness?: ScaleStrictnessKey | string;
  /** receives only the field that changed */
  onChange?: (change: ScaleReferenceChange) => void;
}

export function ScaleReferencePicker({ value = [], strictness, onChange }: ScaleReferencePickerProps) {
  const chosen = value.filter((k) => SCALE_REFERENCES.some((r) => r.key === k));
  const allChosen = SCALE_REFERENCES.every((r) => value.includes(r.key));
  const toggle = (key: string, on: boolean) => {
    const next = on ? (value.includes(key) ? value : [...value, key]) : value.filter((k) => k !== key);
    onChange?.({ scaleRefs: next });
  };
  return (
    <div data-testid="scale-reference-picker">
      <Space style={{ width: '100%', justifyContent: 'space-between' }}>
        <Space size={4}>
          <Typography.Text strong>尺度参照</Typography.Text>
          <Tooltip title="选择画面中出现的参照物（手、人体、日常物件、家具、建筑），AI 会按真实尺寸关系摆放商品，避免商品被画得过大或过小。">
            <QuestionCircleOutlined style={{ color: '#999' }} />
          </Tooltip>
        </Space>
        <Typography.Link onClick={() => onChange?.({ scaleRefs: allChosen ? [] : SCALE_REFERENCES.map((r) => r.key) })}>
          {allChosen ? '全不选' : '全选'}
        </Typography.Link>
      </Space>
      <div style={{ margin: '8px 0' }}>
        <Typography.Text type="secondary" style={{ marginRight: 8 }}>
          尺度严格度
        </Typography.Text>
        <Select
          size="small"
          style={{ minWidth: 180 }}
          aria-label="尺度严格度"
          value={(strictness as ScaleStrictnessKey) || DEFAULT_SCALE_STRICTNESS}
          options={SCALE_STRICTNESS_LEVELS.map((l) => ({ value: l.key, label: <Tooltip title={l.hint}>{l.label}</Tooltip> }))}
          onChange={(v: ScaleStrictnessKey) => onChange?.({ scaleStrictness: v })}
          getPopupContainer={() => document.body}
        />
      </div>
      <Typography.Text type="secondary">
        参照物（多选，已选 {chosen.length}/{SCALE_REFERENCES.length}）
      </Typography.Text>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, minmax(0, 1fr))', gap: 4, marginTop: 4 }}>
        {SCALE_REFERENCES.map((r) => (
          <Tooltip key={r.key} title={r.hint}>
            <Checkbox checked={value.includes(r.key)} onChange={(e) => toggle(r.key, e.target.checked)}>
              {r.label}
            </Checkbox>
          </Tooltip>
        ))}
      </div>
    </div>
  );
}
