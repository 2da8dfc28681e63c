// The card "商品输入": the images, the title and selling points, the analysis template and the
// analyse button with its price.
import { ClearOutlined, SettingOutlined } from '@ant-design/icons';
import { Button, Card, Input, Select, Space, Tag, Tooltip, Typography } from 'antd';
import type { FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import type { DetailParams } from '../prompts';
import { ImageInputs, moveProductImage } from './ImageInputs';
import { usePreparationText } from '../../../services/tasks/submitProgress';

export interface InputCardProps {
  params: DetailParams;
  onParams: (patch: Partial<DetailParams>) => void;
  productImages: string[];
  brandImageUrl: string;
  onPickProduct: (file: File, index: number) => void;
  onPickBrand: (file: File) => void;
  onProducts: (change: (list: string[]) => string[]) => void;
  onClearBrand: () => void;
  templates: FeatureTemplate[];
  templateId: string | null;
  onTemplate: (id: string | null) => void;
  onOpenDrawer: () => void;
  analyzing: boolean;
  /** The analyse button's price text. */
  analysisPrice: string;
  onAnalyse: () => void;
  onClearAnalysis: () => void;
}

export function InputCard(p: InputCardProps) {
  const points = p.params.sellingPoints;
  // Before the analysis runs its pictures are uploaded: the button names that step and its count.
  const preparing = usePreparationText();
  return (
    <Card size="small" title="商品输入">
      <Space direction="vertical" style={{ width: '100%' }}>
        <ImageInputs
          productImages={p.productImages}
          brandImageUrl={p.brandImageUrl}
          onPickProduct={p.onPickProduct}
          onPickBrand={p.onPickBrand}
          onClearProduct={(i) => p.onProducts((list) => list.filter((_, j) => j !== i))}
          onClearBrand={p.onClearBrand}
          onMove={(from, to) => p.onProducts((list) => moveProductImage(list, from, to))}
        />
        <Input data-testid="product-title" addonBefore="商品标题" value={p.params.productTitle} onChange={(e) => p.onParams({ productTitle: e.target.value })} />
        <div>
          <Typography.Text>卖点</Typography.Text>
          <div style={{ margin: '4px 0' }}>
            {points.map((point) => (
              <Tag key={point} closable onClose={() => p.onParams({ sellingPoints: points.filter((x) => x !== point) })}>
                {point}
              </Tag>
            ))}
          </div>
          <Input
            placeholder="输入卖点后回车"
            onPressEnter={(e) => {
              const v = (e.target as HTMLInputElement).value.trim();
              if (v && !points.includes(v)) p.onParams({ sellingPoints: [...points, v] });
              (e.target as HTMLInputElement).value = '';
            }}
          />
        </div>
        <Select
          data-testid="analysis-template"
          allowClear
          placeholder="分析模板"
          value={p.templateId ?? undefined}
          options={p.templates.map((t) => ({ value: t.id, label: t.name }))}
          onChange={(v) => p.onTemplate(v ?? null)}
          style={{ width: '100%' }}
        />
        <Space wrap>
          <Button icon={<SettingOutlined />} onClick={p.onOpenDrawer}>
            管理提示词模板
          </Button>
          <Button type="primary" data-testid="analyse" loading={p.analyzing} onClick={p.onAnalyse}>
            {p.analyzing ? preparing || '计算中...' : `AI自动分析（${p.analysisPrice}）`}
          </Button>
          <Tooltip title="清空分析结果">
            <Button icon={<ClearOutlined />} onClick={p.onClearAnalysis} />
          </Tooltip>
        </Space>
      </Space>
    </Card>
  );
}
