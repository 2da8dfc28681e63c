// "参数选择": platform, audience, product type, style, the screens to draw, lens, lighting,
// conversion goals, the three strength sliders and the output language.
import { Card, Checkbox, Collapse, Form, Select, Slider, Space, Typography } from 'antd';
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import {
  AUDIENCE_OPTIONS,
  DETAIL_LANGUAGE_OPTIONS,
  LENS_OPTIONS,
  LIGHTING_OPTIONS,
  MAIN_GOAL_OPTIONS,
  PLATFORM_OPTIONS,
  PRODUCT_TYPE_OPTIONS,
  STYLE_OPTIONS,
  SUB_GOAL_OPTIONS,
  type DetailParams,
} from '../prompts';

const ITEMS = DETAIL_STRUCTURE_PRESETS.super.items;
const opts = (list: readonly string[]) => list.map((v) => ({ value: v, label: v }));

export interface ParameterPanelProps {
  params: DetailParams;
  onChange: (patch: Partial<DetailParams>) => void;
}

/** Ticked keys in structure order. */
export function inStructureOrder(keys: readonly string[]): string[] {
  return ITEMS.map((i) => i.key).filter((k) => keys.includes(k));
}

export function ParameterPanel({ params: p, onChange }: ParameterPanelProps) {
  const select = (field: keyof DetailParams, list: readonly string[], testId: string) => (
    <Select data-testid={testId} value={p[field] as string} options={opts(list)} onChange={(v) => onChange({ [field]: v } as Partial<DetailParams>)} />
  );
  return (
    <Card size="small" title="参数选择">
      <Form layout="vertical" size="small">
        <Space wrap style={{ width: '100%' }} styles={{ item: { width: 'calc(50% - 8px)' } }}>
          <Form.Item label="平台">{select('platform', PLATFORM_OPTIONS, 'param-platform')}</Form.Item>
          <Form.Item label="人群">{select('audience', AUDIENCE_OPTIONS, 'param-audience')}</Form.Item>
          <Form.Item label="商品类">{select('productType', PRODUCT_TYPE_OPTIONS, 'param-product-type')}</Form.Item>
          <Form.Item label="风格">{select('style', STYLE_OPTIONS, 'param-style')}</Form.Item>
        </Space>
        <Form.Item
          label={
            <span>
              详情页结构<Typography.Text type="secondary">（勾选决定生成数量: {p.structure.length}张）</Typography.Text>{' '}
              <a data-testid="structure-all" onClick={() => onChange({ structure: ITEMS.map((i) => i.key) })}>
                全选
              </a>{' '}
              <a data-testid="structure-invert" onClick={() => onChange({ structure: ITEMS.map((i) => i.key).filter((k) => !p.structure.includes(k)) })}>
                反选
              </a>
            </span>
          }
        >
          <Checkbox.Group
            data-testid="structure-checks"
            value={p.structure}
            options={ITEMS.map((i) => ({ value: i.key, label: i.uiLabel }))}
            onChange={(v) => onChange({ structure: inStructureOrder(v as string[]) })}
          />
        </Form.Item>
        <Space wrap style={{ width: '100%' }} styles={{ item: { width: 'calc(50% - 8px)' } }}>
          <Form.Item label="镜头">{select('lens', LENS_OPTIONS, 'param-lens')}</Form.Item>
          <Form.Item label="灯光">{select('lighting', LIGHTING_OPTIONS, 'param-lighting')}</Form.Item>
        </Space>
        <Form.Item label="转化目标">
          <Space direction="vertical" style={{ width: '100%' }}>
            <Select
              allowClear
              placeholder="主目标"
              value={p.mainGoal || undefined}
              options={opts(MAIN_GOAL_OPTIONS)}
              onChange={(v) => onChange({ mainGoal: v ?? '' })}
              prefix="主目标"
            />
            <Select mode="multiple" placeholder="辅助目标（多选）" value={p.subGoals} options={opts(SUB_GOAL_OPTIONS)} onChange={(v) => onChange({ subGoals: v })} />
          </Space>
        </Form.Item>
        <Collapse
          size="small"
          items={[
            {
              key: 'sliders',
              label: '强度滑杆（高级）',
              children: (
                <>
                  {(
                    [
                      ['density', '高级感'],
                      ['promotion', '促销感'],
                      ['infoDensity', '信息密度'],
                    ] as const
                  ).map(([field, label]) => (
                    <div key={field}>
                      <Typography.Text>{label}</Typography.Text>
                      <Slider min={0} max={100} value={p[field]} onChange={(v) => onChange({ [field]: v } as Partial<DetailParams>)} />
                    </div>
                  ))}
                </>
              ),
            },
          ]}
        />
        <Form.Item label="语言" style={{ marginTop: 8 }}>
          <Select value={p.language} options={DETAIL_LANGUAGE_OPTIONS.map((o) => ({ value: o.value, label: o.label }))} onChange={(v) => onChange({ language: v })} />
        </Form.Item>
      </Form>
    </Card>
  );
}
