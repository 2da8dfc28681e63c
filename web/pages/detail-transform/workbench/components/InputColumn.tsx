// The input column (one third of the width): product and reference pictures, the two models,
// the prompt box with its page chooser, the analysis, sizes, language and font, and the run.
import { ClearOutlined, DeleteOutlined, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Input, Select, Space, Tooltip, Typography } from 'antd';
import { FONT_STRATEGY_OPTIONS, OUTPUT_LANGUAGE_OPTIONS } from '../../../../presets/promptVocabulary';
import { ModelSelect } from '../../../../services/models/ModelSelect';
import { ActionArea, runCountsText } from '../../../../kits/generation/ActionArea';
import { priceLabel } from '../../../../kits/generation/priceLabel';
import type { ImageListActions, ImageListKind } from '../imageLists';
import type { PagePrompt } from '../pagePrompt';
import type { RunActions } from '../runActions';
import type { TransformCounts } from '../slots';
import { MAX_PRODUCT_IMAGES, MAX_REFERENCE_IMAGES } from '../submissions';
import type { WorkbenchModels } from '../workbenchModels';
import type { WorkbenchState } from '../workbenchState';
import { ImageTiles } from './ImageTiles';

export interface InputColumnProps {
  s: WorkbenchState;
  models: WorkbenchModels;
  prompt: PagePrompt;
  images: ImageListActions;
  run: RunActions;
  costs: { analysisCost: number; generationCost: number };
  counts: TransformCounts;
  onReset: () => void;
  onHelp: () => void;
  onClearAnalysis: () => void;
  onClearAll: () => void;
}

export function InputColumn({ s, models, prompt, images, run, costs, counts, onReset, onHelp, onClearAnalysis, onClearAll }: InputColumnProps) {
  const { config, productImages, referenceImages } = s;
  const hasBoth = productImages.length > 0 && referenceImages.length > 0;
  const lists: Array<{ kind: ImageListKind; title: string; images: string[]; max: number; background?: string }> = [
    { kind: 'product', title: '商品图', images: productImages, max: MAX_PRODUCT_IMAGES },
    { kind: 'reference', title: config.referenceLabel, images: referenceImages, max: MAX_REFERENCE_IMAGES, background: '#eef5ff' },
  ];
  return (
    <Card
      size="small"
      title={config.title}
      extra={
        <Space>
          <Button size="small" icon={<ReloadOutlined />} onClick={onReset}>
            刷新重置
          </Button>
          <Button size="small" icon={<QuestionCircleOutlined />} onClick={onHelp}>
            查看帮助
          </Button>
        </Space>
      }
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        {lists.map((l) => (
          <ImageTiles
            key={l.kind}
            title={l.title}
            testId={`${l.kind}-images`}
            background={l.background}
            images={l.images}
            max={l.max}
            onAdd={(files) => void images.addImages(l.kind, files)}
            onReplace={(i, f) => void images.replaceImage(l.kind, i, f)}
            onRemove={(i) => images.removeImage(l.kind, i)}
          />
        ))}
        <div>
          <Typography.Text>语言模型</Typography.Text>
          <ModelSelect data-testid="language-model" options={models.languageOptions} value={s.languageModel || undefined} onChange={(v) => s.setLanguageModel(String(v))} style={{ width: '100%' }} />
        </div>
        <div>
          <Typography.Text>绘图模型</Typography.Text>
          <ModelSelect data-testid="drawing-model" options={models.drawingOptions} value={s.drawingModel || undefined} onChange={(v) => models.chooseDrawingModel(String(v))} style={{ width: '100%' }} />
        </div>
        <Typography.Text strong>{prompt.hasPages ? '结构化提示词（当前页，可手动修改）' : '提示词（第一步分析结果，可手动修改）'}</Typography.Text>
        <Select
          data-testid="page-select"
          style={{ width: '100%' }}
          placeholder="选择详情页结构项"
          disabled={!prompt.hasPages}
          value={prompt.hasPages ? s.activeKey : undefined}
          options={prompt.pageOptions}
          onChange={(v) => prompt.choosePage(String(v))}
        />
        <Input.TextArea
          data-testid="prompt-text"
          rows={10}
          placeholder={config.promptPlaceholder}
          value={prompt.shownText}
          onChange={(e) => prompt.edit(e.target.value)}
          onBlur={prompt.commitDraft}
        />
        {s.progress && <Typography.Text type="secondary">{s.progress}</Typography.Text>}
        {config.mode === 'replace' && run.fast && (
          <Alert type="info" showIcon message="💡 快速替换模式：提示词少于 100 字，将跳过分析步骤直接生成，保留模板原文字" />
        )}
        <Space wrap>
          <span>比率</span>
          <Select data-testid="aspect-ratio" style={{ width: 110 }} value={s.aspectRatio} options={models.sizes.ratioOptions} onChange={s.setAspectRatio} />
          <span>尺寸</span>
          <Select data-testid="resolution" style={{ width: 90 }} value={s.resolution} disabled={models.oneKOnly} options={models.sizes.resolutionOptions} onChange={s.setResolution} />
        </Space>
        <Space wrap>
          <span>输出语言</span>
          <Select data-testid="output-language" style={{ width: 160 }} value={s.outputLanguage} options={OUTPUT_LANGUAGE_OPTIONS.transform} onChange={s.setOutputLanguage} />
          <span>字体策略</span>
          <Select data-testid="font-strategy" style={{ width: 180 }} value={s.fontStrategy} options={FONT_STRATEGY_OPTIONS} onChange={s.setFontStrategy} />
        </Space>
        <Button danger icon={<DeleteOutlined />} onClick={onClearAll}>
          清空所有
        </Button>
      </Space>
      <ActionArea style={{ marginTop: 12 }} status={runCountsText({ running: counts.active, success: counts.success, failed: counts.failed })}>
        {/* The paid analysis stays in view beside the generate button as the page opens. */}
        <Space.Compact style={{ width: '100%' }}>
          <Button data-testid="analyse" block loading={run.analyzing} disabled={!hasBoth} onClick={() => void run.analyse()}>
            {priceLabel(config.analysisButtonText, costs.analysisCost)}
          </Button>
          <Tooltip title="清空分析结果">
            <Button icon={<ClearOutlined />} onClick={onClearAnalysis} />
          </Tooltip>
        </Space.Compact>
        <Tooltip title={run.needsAnalysis ? config.analyzeRequiredMessage : undefined}>
          <div data-testid="generate-wrap">
            <Button type="primary" data-testid="generate" block loading={run.generating} disabled={!run.canGenerate} onClick={() => void run.generate()}>
              {priceLabel(config.generateButtonText, costs.generationCost)}
            </Button>
            {run.needsAnalysis && hasBoth && (
              <Typography.Text type="secondary" data-testid="generate-hint">
                {config.analyzeRequiredMessage}
              </Typography.Text>
            )}
          </div>
        </Tooltip>
        {s.error && <Alert type="error" showIcon message={s.error} data-testid="transform-error" />}
      </ActionArea>
    </Card>
  );
}
