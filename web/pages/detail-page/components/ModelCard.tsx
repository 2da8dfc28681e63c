// The card "模型选择": the language and drawing models (each unless its entry locks it), the size,
// and the structure editor below them. With both models locked the editor stands alone.
import { Card, Space, Typography } from 'antd';
import type { ReactNode } from 'react';
import { ModelSelect } from '../../../services/models/ModelSelect';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { GlobalSizeSelector } from '../../../kits/generation/GlobalSizeSelector';
import type { DetailParams } from '../prompts';

export interface ModelCardProps {
  params: DetailParams;
  onParams: (patch: Partial<DetailParams>) => void;
  languageOptions: ModelSelectOption[];
  drawingOptions: ModelSelectOption[];
  languageLocked: boolean;
  drawingLocked: boolean;
  onDrawingModel: (id: string) => void;
  editor: ReactNode;
  /** The parameters came back with the page: the size picker keeps their size. */
  ownSize?: boolean;
  /** Told each time the size picker reports a size into the parameters. */
  onSizeReported?: () => void;
}

export function ModelCard(p: ModelCardProps) {
  if (p.drawingLocked && p.languageLocked) return <>{p.editor}</>;
  return (
    <Card size="small" title="模型选择">
      <Space direction="vertical" style={{ width: '100%' }}>
        {!p.languageLocked && (
          <div>
            <Typography.Text>语言模型</Typography.Text>
            <ModelSelect options={p.languageOptions} value={p.params.languageModel || undefined} onChange={(v) => p.onParams({ languageModel: String(v) })} style={{ width: '100%' }} />
          </div>
        )}
        {!p.drawingLocked && (
          <div>
            <Typography.Text>绘图模型</Typography.Text>
            <ModelSelect
              data-testid="drawing-model"
              options={p.drawingOptions}
              value={p.params.drawingModel || undefined}
              onChange={(v) => p.onDrawingModel(String(v))}
              style={{ width: '100%' }}
            />
          </div>
        )}
        <div>
          <Typography.Text>尺寸</Typography.Text>
          <GlobalSizeSelector
            modelId={p.params.drawingModel}
            defaultRatio="3:4"
            value={{ ratio: p.params.ratio, resolution: p.params.resolution }}
            keepValue={p.ownSize}
            onSizeChange={(v) => {
              p.onSizeReported?.();
              p.onParams({ ratio: !v.ratio || v.ratio === 'auto' ? '3:4' : v.ratio, resolution: v.resolution || '2K' });
            }}
          />
        </div>
        {p.editor}
      </Space>
    </Card>
  );
}
