import { CloseOutlined, PictureOutlined } from '@ant-design/icons';
import { Button, Card, Space, Spin, Tag, Tooltip, Typography } from 'antd';
import { useRef, type DragEvent } from 'react';
import { ModelSelect } from '../../../services/models/ModelSelect';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import type { ImageAnalyzeResult } from '../../../services/analysis/imageAnalyzeResult';
import { MAIN_IMAGE_TYPES, type BenefitMapping } from '../prompts/vocabulary';
import type { ProductState } from '../prompts/types';
import { SellingPointEditor } from './SellingPointEditor';
import { priceLabel } from '../../../kits/generation/priceLabel';

export interface ProductColumnProps {
  product: ProductState;
  mainImageType: string;
  processing: boolean;
  analyzing: boolean;
  analysisEstimate: number;
  analysisOptions: ModelSelectOption[];
  userMappings: BenefitMapping[];
  onPickFile: (file: File) => void;
  onDropUrls: (urls: string[]) => void;
  onRemoveImage: () => void;
  onAnalysisModel: (value: string) => void;
  onAnalyze: () => void;
  onSellingPoints: (points: string[]) => void;
  onMainImageType: (key: string) => void;
}

function AnalysisTags({ analysis, analyzing }: { analysis: ImageAnalyzeResult | null; analyzing: boolean }) {
  if (analyzing) return <Typography.Text type="secondary">正在识别商品</Typography.Text>;
  if (!analysis) return <Typography.Text type="secondary"> 未分析（点击「一键分析」开始）</Typography.Text>;
  const tags: [string, string][] = [
    ['品类: ', analysis.category],
    ['材质: ', analysis.material],
    ['工艺: ', analysis.surfaceTechnique],
    ['形状: ', analysis.shapeLanguage],
    ['人群: ', analysis.targetAudience],
    ['价格: ', analysis.priceRange],
    ['主色: ', analysis.colors.join('/')],
    ['视觉: ', analysis.visualKeywords.slice(0, 3).join('、')],
    ['风格: ', analysis.suitableStyles.slice(0, 2).join('、')],
  ];
  return (
    <div style={{ display: 'flex', flexWrap: 'wrap', gap: 4 }} data-testid="analysis-tags">
      {tags
        .filter(([, v]) => v)
        .map(([k, v]) => (
          <Tag key={k}>
            {k}
            {v}
          </Tag>
        ))}
      {analysis.riskElements.length > 0 && <Tag color="orange">⚠ 风险: {analysis.riskElements.slice(0, 2).join('、')}</Tag>}
    </div>
  );
}

/** URLs of a drop without files: the URL list or the text, line by line. */
export function droppedUrls(data: Pick<DataTransfer, 'getData'>): string[] {
  const text = data.getData('text/uri-list') || data.getData('text/plain') || '';
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '' && !l.startsWith('#') && !l.startsWith('file://'));
}

export function ProductColumn(props: ProductColumnProps) {
  const { product } = props;
  const input = useRef<HTMLInputElement>(null);
  const pick = () => input.current?.click();

  const onDrop = (e: DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    e.stopPropagation();
    const files = Array.from(e.dataTransfer.files ?? []);
    if (files.length) {
      const image = files.find((f) => f.type.startsWith('image/'));
      props.onPickFile(image ?? files[0]);
      return;
    }
    const urls = droppedUrls(e.dataTransfer);
    if (urls.length) props.onDropUrls(urls);
  };


  return (
    <Card
      title="商品上下文"
      size="small"
      data-testid="product-column"
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
      styles={{ body: { display: 'flex', flexDirection: 'column', gap: 12 } }}
    >
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        data-testid="product-file-input"
        onChange={(e) => {
          const f = e.target.files?.[0];
          if (f) props.onPickFile(f);
          e.target.value = '';
        }}
      />
      {product.image ? (
        <div style={{ position: 'relative', border: '1px solid #f0f0f0', borderRadius: 8, overflow: 'hidden', background: '#fafafa' }}>
          <img src={product.image.url} alt="商品图" style={{ width: '100%', maxHeight: 260, objectFit: 'contain', display: 'block' }} />
          <Space style={{ position: 'absolute', top: 6, right: 6 }}>
            <Button size="small" onClick={pick}>
              换图
            </Button>
            <Tooltip title="移除商品图">
              <Button size="small" danger icon={<CloseOutlined />} aria-label="移除商品图" onClick={props.onRemoveImage}>
                ×
              </Button>
            </Tooltip>
          </Space>
          {props.processing && (
            <div style={{ position: 'absolute', inset: 0, background: 'rgba(255,255,255,.7)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
              <Spin tip="处理图片中…" />
            </div>
          )}
        </div>
      ) : (
        <div
          role="button"
          tabIndex={0}
          data-testid="product-drop"
          onClick={pick}
          onKeyDown={(e) => e.key === 'Enter' && pick()}
          style={{
            height: 200,
            border: '1px dashed #d9d9d9',
            borderRadius: 8,
            display: 'flex',
            flexDirection: 'column',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            color: '#999',
            gap: 8,
          }}
        >
          {props.processing ? (
            <Spin tip="处理图片中…">
              <div style={{ width: 80, height: 40 }} />
            </Spin>
          ) : (
            <>
              <PictureOutlined style={{ fontSize: 32 }} />
              <span>点击或拖入商品图</span>
            </>
          )}
        </div>
      )}

      <div>
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          分析模型
        </Typography.Text>
        <ModelSelect
          style={{ width: '100%' }}
          value={product.analysisModel || undefined}
          options={props.analysisOptions}
          placeholder="选择分析模型"
          onChange={(v) => props.onAnalysisModel(String(v))}
        />
      </div>
      <Button
        type="primary"
        style={{ background: '#52c41a', borderColor: '#52c41a' }}
        loading={props.analyzing}
        onClick={props.onAnalyze}
        block
      >
        {props.analyzing ? '分析中…' : priceLabel('一键分析', props.analysisEstimate)}
      </Button>
      <AnalysisTags analysis={product.analysis} analyzing={props.analyzing} />

      <SellingPointEditor
        points={product.sellingPoints}
        category={product.analysis?.category ?? ''}
        userMappings={props.userMappings}
        onChange={props.onSellingPoints}
      />

      <div>
        <Typography.Text strong>主图类型（共 {MAIN_IMAGE_TYPES.length} 种 · 单选）</Typography.Text>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, minmax(0, 1fr))', gap: 6, marginTop: 6 }}>
          {MAIN_IMAGE_TYPES.map((t, i) => {
            const on = props.mainImageType === t.key;
            return (
              <Tooltip key={t.key} title={'适合：' + t.recommendedFor.join('、')}>
                <div
                  role="radio"
                  aria-checked={on}
                  tabIndex={0}
                  onClick={() => props.onMainImageType(t.key)}
                  onKeyDown={(e) => e.key === 'Enter' && props.onMainImageType(t.key)}
                  style={{
                    border: '1px solid ' + (on ? '#1677ff' : '#f0f0f0'),
                    background: on ? '#e6f4ff' : '#fff',
                    borderRadius: 6,
                    padding: '6px 4px',
                    textAlign: 'center',
                    cursor: 'pointer',
                    fontSize: 12,
                  }}
                >
                  {t.label}
                  {i === 0 && (
                    <Tag color="gold" style={{ marginLeft: 4, fontSize: 10, lineHeight: '14px', padding: '0 3px' }}>
                      推荐
                    </Tag>
                  )}
                </div>
              </Tooltip>
            );
          })}
        </div>
      </div>
    </Card>
  );
}
