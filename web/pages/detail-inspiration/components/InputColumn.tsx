// The inspiration page's input column: images, models, prompt box, analysis, sizes, structure,
// style mode, generation, advanced options, font, platform and language.
import { Button, Checkbox, Input, Select, Space, Tooltip, Typography } from 'antd';
import { FONT_STRATEGY_OPTIONS, OUTPUT_LANGUAGE_OPTIONS, PLATFORM_NAMES } from '../../../presets/promptVocabulary';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import type { AdvancedOptions } from '../../generation/advancedOptions';
import { AdvancedOptionsPanel } from '../../generation/AdvancedOptionsPanel';
import { ImageGrid } from '../../generation/ImageGrid';
import type { ModelSizeOptions } from '../../generation/ModelSizeOptions';
import { MAX_IMAGES, presetOf, type InspirationParams, type InspirationPresetId } from '../state';

export interface InputColumnProps {
  params: InspirationParams;
  setParams: (p: Partial<InspirationParams>) => void;
  productImages: string[];
  styleImages: string[];
  onImages: (kind: 'product' | 'style', list: string[]) => void;
  onFiles: (kind: 'product' | 'style', files: File[], at?: number) => void;
  languageModels: ModelSelectOption[];
  drawingModels: ModelSelectOption[];
  languageModel: string;
  drawingModel: string;
  onLanguageModel: (v: string) => void;
  onDrawingModel: (v: string) => void;
  hasAnalysis: boolean;
  canGenerate: boolean;
  promptText: string;
  onPromptChange: (v: string) => void;
  onPromptCommit: () => void;
  onActiveScreen: (key: string) => void;
  analysisCost: number;
  generationCost: number;
  analyzing: boolean;
  generating: boolean;
  analysisError: string;
  onAnalyze: () => void;
  onClearAnalysis: () => void;
  onGenerate: () => void;
  onPresetChange: (id: InspirationPresetId) => void;
  sizeOptions: ModelSizeOptions;
  advancedOptions: AdvancedOptions;
  onAdvancedOptions: (next: AdvancedOptions) => void;
  lastError: string;
  onClearAll: () => void;
}

const cost = (n: number) => (n > 0 ? String(n) : '?');

const SUPPLEMENT_PLACEHOLDER =
  '高优先级输入补充提示词，250字以内，用于指定 禁止项/商品名称/核心竞争力/尺寸功率等物理参数/模特DNA等（可用"模特种族=东亚"、"性别=女性"、"年龄=25岁"、"发型=长发"等自然语言控制）...（输入停顿自动保存）';
const BRIEF_PLACEHOLDER =
  '编辑当前结构项的消费目标、视觉焦点、构图建议和避让项...（输入停顿自动保存到结构化数据，Ctrl+Enter 立即保存并离开）';

export function InputColumn(p: InputColumnProps) {
  const preset = presetOf(p.params.structurePresetId);
  const ticked = p.params.enabledStructures;
  const active = p.hasAnalysis ? p.params.activeStructurePromptKey : '';
  const section = (title: string, body: React.ReactNode) => (
    <div style={{ marginBottom: 12 }}>
      <Typography.Text strong>{title}</Typography.Text>
      <div style={{ marginTop: 6 }}>{body}</div>
    </div>
  );

  return (
    <div data-testid="insp-inputs" style={{ display: 'flex', flexDirection: 'column' }}>
      {section(
        `商品图（${p.productImages.length}/${MAX_IMAGES}）`,
        <ImageGrid testId="insp-product-grid" images={p.productImages} max={MAX_IMAGES} onChange={(l) => p.onImages('product', l)} onFiles={(f, at) => p.onFiles('product', f, at)} />,
      )}
      {section(
        `风格图（${p.styleImages.length}/${MAX_IMAGES}）`,
        <ImageGrid testId="insp-style-grid" images={p.styleImages} max={MAX_IMAGES} onChange={(l) => p.onImages('style', l)} onFiles={(f, at) => p.onFiles('style', f, at)} />,
      )}
      {section('语言模型', <Select style={{ width: '100%' }} value={p.languageModel || undefined} options={p.languageModels} onChange={p.onLanguageModel} data-testid="insp-language-model" />)}
      {section('绘图模型', <Select style={{ width: '100%' }} value={p.drawingModel || undefined} options={p.drawingModels} onChange={p.onDrawingModel} data-testid="insp-drawing-model" />)}
      {section(
        '提示词',
        <>
          <Select
            style={{ width: '100%', marginBottom: 6 }}
            allowClear
            disabled={!p.hasAnalysis}
            placeholder={p.hasAnalysis ? '选择结构项' : '请先点击AI分析'}
            value={active || undefined}
            options={preset.items.filter((i) => ticked.includes(i.key)).map((i) => ({ label: i.uiLabel, value: i.key }))}
            onChange={(v) => p.onActiveScreen(v ?? '')}
            data-testid="insp-active-screen"
          />
          <Input.TextArea
            data-testid="insp-prompt"
            rows={8}
            value={p.promptText}
            placeholder={active ? BRIEF_PLACEHOLDER : SUPPLEMENT_PLACEHOLDER}
            onChange={(e) => p.onPromptChange(e.target.value)}
            onBlur={p.onPromptCommit}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
                e.preventDefault();
                p.onPromptCommit();
              }
            }}
          />
        </>,
      )}
      <Space style={{ marginBottom: 12 }} wrap>
        <Tooltip title={p.analysisError || undefined}>
          <Button type="primary" loading={p.analyzing} disabled={p.productImages.length === 0} onClick={p.onAnalyze} data-testid="insp-analyze">
            灵感分析（{cost(p.analysisCost)} 珀币）
          </Button>
        </Tooltip>
        <Tooltip title="清空分析结果">
          <Button onClick={p.onClearAnalysis} data-testid="insp-clear-analysis">清空</Button>
        </Tooltip>
      </Space>
      {p.analysisError && <div style={{ color: '#ff4d4f', marginBottom: 8 }} data-testid="insp-analysis-error">{p.analysisError}</div>}
      <Space style={{ marginBottom: 12 }} wrap>
        <span>比率</span>
        <Select style={{ width: 100 }} value={p.params.aspectRatio} options={p.sizeOptions.ratioOptions} onChange={(v) => p.setParams({ aspectRatio: v })} data-testid="insp-ratio" />
        <span>尺寸</span>
        <Select
          style={{ width: 90 }}
          value={p.sizeOptions.forcedResolution ?? p.params.resolution}
          disabled={!!p.sizeOptions.forcedResolution}
          options={p.sizeOptions.resolutionOptions}
          onChange={(v) => p.setParams({ resolution: v })}
        />
      </Space>
      {section(
        '详情页结构',
        <>
          <Space wrap style={{ marginBottom: 6 }}>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: preset.items.map((i) => i.key) })}>全选</Button>
            <Button size="small" onClick={() => p.setParams({ enabledStructures: [] })}>清空</Button>
            <span>风格图</span>
            <Tooltip title="复用：风格图直接进入绘图参考，尽量保留人物/道具/情景/光影。">
              <Button size="small" type={p.params.styleImageMode === 'reuse' ? 'primary' : 'default'} onClick={() => p.setParams({ styleImageMode: 'reuse' })} data-testid="insp-mode-reuse">复用</Button>
            </Tooltip>
            <Tooltip title="参考：风格图只转成 StyleDNA 文本，不直接进入绘图，降低复刻风险。">
              <Button size="small" type={p.params.styleImageMode === 'reference' ? 'primary' : 'default'} onClick={() => p.setParams({ styleImageMode: 'reference' })} data-testid="insp-mode-reference">参考</Button>
            </Tooltip>
            <Button size="small" type={p.params.structurePresetId === 'classic' ? 'primary' : 'default'} onClick={() => p.onPresetChange('classic')} data-testid="insp-preset-classic">经典版</Button>
            <Button size="small" type={p.params.structurePresetId === 'control' ? 'primary' : 'default'} onClick={() => p.onPresetChange('control')} data-testid="insp-preset-control">专业版</Button>
          </Space>
          <Checkbox.Group
            style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 4 }}
            value={ticked}
            onChange={(v) => p.setParams({ enabledStructures: preset.items.map((i) => i.key).filter((k) => (v as string[]).includes(k)) })}
          >
            {preset.items.map((i) => (
              <Checkbox key={i.key} value={i.key} data-testid={'insp-screen-' + i.key}>
                {i.uiLabel}
              </Checkbox>
            ))}
          </Checkbox.Group>
        </>,
      )}
      <Button
        type="primary"
        size="large"
        style={{ marginBottom: 12 }}
        loading={p.generating}
        disabled={!p.canGenerate}
        onClick={p.onGenerate}
        data-testid="insp-generate"
      >
        生成详情页（{cost(p.generationCost)} 珀币)
      </Button>
      <div style={{ marginBottom: 12 }}>
        <AdvancedOptionsPanel value={p.advancedOptions} onChange={p.onAdvancedOptions} />
      </div>
      {section('字体策略', <Select style={{ width: '100%' }} value={p.params.fontStrategy} options={FONT_STRATEGY_OPTIONS} onChange={(v) => p.setParams({ fontStrategy: v })} />)}
      {section(
        '电商平台',
        <Select style={{ width: '100%' }} value={p.params.platform} options={PLATFORM_NAMES.map((n) => ({ label: n, value: n }))} onChange={(v) => p.setParams({ platform: v })} data-testid="insp-platform" />,
      )}
      {section('输出语言', <Select style={{ width: '100%' }} value={p.params.outputLanguage} options={OUTPUT_LANGUAGE_OPTIONS.poster} onChange={(v) => p.setParams({ outputLanguage: v })} />)}
      {p.lastError && <div style={{ color: '#ff4d4f', marginBottom: 8 }} data-testid="insp-error">{p.lastError}</div>}
      <Button danger onClick={p.onClearAll}>清空所有</Button>
    </div>
  );
}
