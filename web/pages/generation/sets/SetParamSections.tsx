// The sections the parameter column of a set page (poster, inspiration) is built from: a titled
// section, the two image lists, the two model choices, the prompt box and the size row.
import { Input, Select, Space, Typography } from 'antd';
import type { ReactNode } from 'react';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { ImageGrid } from '../ImageGrid';
import type { ModelSizeOptions } from '../ModelSizeOptions';
import type { SetImageKind } from './imageIntake';

/** The price on a button; '?' while it is not known. */
export const costText = (n: number) => (n > 0 ? String(n) : '?');

export const SUPPLEMENT_PLACEHOLDER =
  '高优先级输入补充提示词，250字以内，用于指定 禁止项/商品名称/核心竞争力/尺寸功率等物理参数/模特DNA等（可用"模特种族=东亚"、"性别=女性"、"年龄=25岁"、"发型=长发"等自然语言控制）...（输入停顿自动保存）';
export const BRIEF_PLACEHOLDER =
  '编辑当前结构项的消费目标、视觉焦点、构图建议和避让项...（输入停顿自动保存到结构化数据，Ctrl+Enter 立即保存并离开）';

export function ParamSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div style={{ marginBottom: 12 }}>
      <Typography.Text strong>{title}</Typography.Text>
      <div style={{ marginTop: 6 }}>{children}</div>
    </div>
  );
}

export interface SetImageSectionsProps {
  /** Prefix of the grids' test ids, e.g. "poster" gives "poster-product-grid". */
  testPrefix: string;
  styleTitle: string;
  max: number;
  productImages: string[];
  styleImages: string[];
  onImages: (kind: SetImageKind, list: string[]) => void;
  onFiles: (kind: SetImageKind, files: File[], at?: number) => void;
}

export function SetImageSections(p: SetImageSectionsProps) {
  const grid = (kind: SetImageKind, images: string[]) => (
    <ImageGrid testId={`${p.testPrefix}-${kind}-grid`} images={images} max={p.max} onChange={(l) => p.onImages(kind, l)} onFiles={(f, at) => p.onFiles(kind, f, at)} />
  );
  return (
    <>
      <ParamSection title={`商品图（${p.productImages.length}/${p.max}）`}>{grid('product', p.productImages)}</ParamSection>
      <ParamSection title={`${p.styleTitle}（${p.styleImages.length}/${p.max}）`}>{grid('style', p.styleImages)}</ParamSection>
    </>
  );
}

export interface SetModelSectionsProps {
  testPrefix: string;
  languageModels: ModelSelectOption[];
  drawingModels: ModelSelectOption[];
  languageModel: string;
  drawingModel: string;
  onLanguageModel: (v: string) => void;
  onDrawingModel: (v: string) => void;
}

export function SetModelSections(p: SetModelSectionsProps) {
  return (
    <>
      <ParamSection title="语言模型">
        <Select style={{ width: '100%' }} value={p.languageModel || undefined} options={p.languageModels} onChange={p.onLanguageModel} data-testid={`${p.testPrefix}-language-model`} />
      </ParamSection>
      <ParamSection title="绘图模型">
        <Select style={{ width: '100%' }} value={p.drawingModel || undefined} options={p.drawingModels} onChange={p.onDrawingModel} data-testid={`${p.testPrefix}-drawing-model`} />
      </ParamSection>
    </>
  );
}

export interface SetPromptSectionProps {
  hasAnalysis: boolean;
  /** The structure item whose brief the box edits; '' for the supplement. */
  activeKey: string;
  items: { label: string; value: string }[];
  onActive: (key: string) => void;
  activeTestId?: string;
  promptTestId: string;
  placeholder: string;
  promptText: string;
  onPromptChange: (v: string) => void;
  onPromptCommit: () => void;
}

/** The item chooser above the prompt box; the box saves when left or on Ctrl+Enter. */
export function SetPromptSection(p: SetPromptSectionProps) {
  return (
    <ParamSection title="提示词">
      <Select
        style={{ width: '100%', marginBottom: 6 }}
        allowClear
        disabled={!p.hasAnalysis}
        placeholder={p.hasAnalysis ? '选择结构项' : '请先点击AI分析'}
        value={p.activeKey || undefined}
        options={p.items}
        onChange={(v) => p.onActive(v ?? '')}
        data-testid={p.activeTestId}
      />
      <Input.TextArea
        data-testid={p.promptTestId}
        rows={8}
        value={p.promptText}
        placeholder={p.placeholder}
        onChange={(e) => p.onPromptChange(e.target.value)}
        onBlur={p.onPromptCommit}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            p.onPromptCommit();
          }
        }}
      />
    </ParamSection>
  );
}

export interface SetSizeRowProps {
  aspectRatio: string;
  resolution: string;
  sizeOptions: ModelSizeOptions;
  onChange: (patch: { aspectRatio?: string; resolution?: string }) => void;
  ratioTestId?: string;
}

/** Ratio and size; a model with one fixed size shows it and locks the choice. */
export function SetSizeRow(p: SetSizeRowProps) {
  return (
    <Space style={{ marginBottom: 12 }} wrap>
      <span>比率</span>
      <Select style={{ width: 100 }} value={p.aspectRatio} options={p.sizeOptions.ratioOptions} onChange={(v) => p.onChange({ aspectRatio: v })} data-testid={p.ratioTestId} />
      <span>尺寸</span>
      <Select
        style={{ width: 90 }}
        value={p.sizeOptions.forcedResolution ?? p.resolution}
        disabled={!!p.sizeOptions.forcedResolution}
        options={p.sizeOptions.resolutionOptions}
        onChange={(v) => p.onChange({ resolution: v })}
      />
    </Space>
  );
}

/** What every set page hands its parameter column. */
export interface SetColumnProps<P> extends Omit<SetModelSectionsProps, 'testPrefix'> {
  params: P;
  setParams: (p: Partial<P>) => void;
  productImages: string[];
  styleImages: string[];
  onImages: (kind: SetImageKind, list: string[]) => void;
  onFiles: (kind: SetImageKind, files: File[], at?: number) => void;
  hasAnalysis: boolean;
  promptText: string;
  onPromptChange: (v: string) => void;
  onPromptCommit: () => void;
  analysisCost: number;
  generationCost: number;
  analyzing: boolean;
  generating: boolean;
  onAnalyze: () => void;
  onClearAnalysis: () => void;
  onGenerate: () => void;
  sizeOptions: ModelSizeOptions;
  lastError: string;
  /** The run's counts, shown beside the main button. */
  runStatus?: string;
  onClearAll: () => void;
}
