// The sections the parameter column of a set page (poster, inspiration) is built from: a titled
// section, the two image lists, the two model choices, the prompt box, the size row, the font,
// platform and language choices, and the generate button with the run's status.
import { Button, Input, Select, Space, Typography } from 'antd';
import type { ReactNode } from 'react';
import { FONT_STRATEGY_OPTIONS, OUTPUT_LANGUAGE_OPTIONS, PLATFORM_NAMES } from '../../../presets/promptVocabulary';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { ActionArea, runCountsText } from '../ActionArea';
import { ImageGrid } from '../ImageGrid';
import { BalanceShortNote, useBalanceShort } from '../BalanceShort';
import type { ModelSizeOptions } from '../ModelSizeOptions';
import type { SetImageKind } from './imageIntake';
import { countSlots, type ResultSlot } from './types';
import { priceLabel } from '../priceLabel';

/** The price on a button; '?' while it is not known. */
export { costText } from '../priceLabel';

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

export interface SetInputLook {
  /** Prefix of the sections' test ids, e.g. "poster" gives "poster-prompt". */
  testPrefix: string;
  styleTitle: string;
  /** Images per list. */
  max: number;
  activeTestId?: string;
}

export interface SetInputSectionsProps<P> extends SetColumnProps<P> {
  look: SetInputLook;
  /** The structure item whose brief the box edits; '' for the supplement. */
  activeKey: string;
  items: { label: string; value: string }[];
  onActive: (key: string) => void;
  placeholder: string;
}

/** The top of a set page's column: both image lists, both models and the prompt box. */
export function SetInputSections<P>({ look, ...p }: SetInputSectionsProps<P>) {
  return (
    <>
      <SetImageSections {...look} productImages={p.productImages} styleImages={p.styleImages} onImages={p.onImages} onFiles={p.onFiles} />
      <SetModelSections {...p} testPrefix={look.testPrefix} />
      <SetPromptSection
        hasAnalysis={p.hasAnalysis}
        activeKey={p.activeKey}
        items={p.items}
        onActive={p.onActive}
        activeTestId={look.activeTestId}
        promptTestId={`${look.testPrefix}-prompt`}
        placeholder={p.placeholder}
        promptText={p.promptText}
        onPromptChange={p.onPromptChange}
        onPromptCommit={p.onPromptCommit}
      />
    </>
  );
}

type OutputParams = { fontStrategy: string; platform: string; outputLanguage: string };

export interface SetOutputChoicesProps {
  params: OutputParams;
  setParams: (p: Partial<OutputParams>) => void;
  platformTestId?: string;
  /** Shown between the platform and the language. */
  beforeLanguage?: ReactNode;
}

/** Font, platform and output language of a set page. */
export function SetOutputChoices(p: SetOutputChoicesProps) {
  return (
    <>
      <ParamSection title="字体策略">
        <Select style={{ width: '100%' }} value={p.params.fontStrategy} options={FONT_STRATEGY_OPTIONS} onChange={(v) => p.setParams({ fontStrategy: v })} />
      </ParamSection>
      <ParamSection title="电商平台">
        <Select style={{ width: '100%' }} value={p.params.platform} options={PLATFORM_NAMES.map((n) => ({ label: n, value: n }))} onChange={(v) => p.setParams({ platform: v })} data-testid={p.platformTestId} />
      </ParamSection>
      {p.beforeLanguage}
      <ParamSection title="输出语言">
        <Select style={{ width: '100%' }} value={p.params.outputLanguage} options={OUTPUT_LANGUAGE_OPTIONS.poster} onChange={(v) => p.setParams({ outputLanguage: v })} />
      </ParamSection>
    </>
  );
}

export interface SetGenerateAreaProps {
  testPrefix: string;
  generating: boolean;
  disabled: boolean;
  onGenerate: () => void;
  lastError: string;
  runStatus?: string;
  onClearAll: () => void;
  generationCost: number;
  /** The button's text; its price is shown after it. */
  label: string;
  /** A paid step before the run (the analysis), pinned with it so that it is in view. */
  before?: ReactNode;
}

/** The foot of a set page's column: clear everything, and the pinned generate button with the run's status. */
export function SetGenerateArea(p: SetGenerateAreaProps) {
  const short = useBalanceShort(p.generationCost);
  return (
    <>
      <Button danger style={{ alignSelf: 'flex-start', marginBottom: 12 }} onClick={p.onClearAll}>清空所有</Button>
      <ActionArea status={p.runStatus}>
        {p.before}
        <Button type="primary" size="large" block loading={p.generating} disabled={p.disabled || short} onClick={p.onGenerate} data-testid={`${p.testPrefix}-generate`}>
          {priceLabel(p.label, p.generationCost)}
        </Button>
        <BalanceShortNote price={p.generationCost} testId={`${p.testPrefix}-balance-short`} />
        {p.lastError && <div style={{ color: '#ff4d4f' }} data-testid={`${p.testPrefix}-error`}>{p.lastError}</div>}
      </ActionArea>
    </>
  );
}

export interface SetColumnSources<P> {
  runParams: P;
  state: {
    setParams: (p: Partial<P>) => void;
    session: { productImages: string[]; styleImages: string[]; tasks: ResultSlot[] };
    patchSession: (p: Partial<{ productImages: string[]; styleImages: string[] }>) => void;
  };
  intake: { takeFiles: (kind: SetImageKind, files: File[], at?: number) => Promise<void> };
  models: Omit<SetModelSectionsProps, 'testPrefix'>;
  box: { promptText: string; onPromptChange: (v: string) => void; onPromptCommit: () => void };
  sizeOptions: ModelSizeOptions;
  runs: { analyse: { busy: boolean }; generate: { busy: boolean } };
  lastError: string;
}

/** The column's props every set page wires alike, from its set-page parts, its prices and its own handlers. */
export function setColumnProps<P>(
  page: SetColumnSources<P>,
  costs: Pick<SetColumnProps<P>, 'analysisCost' | 'generationCost'>,
  own: Pick<SetColumnProps<P>, 'hasAnalysis' | 'onAnalyze' | 'onClearAnalysis' | 'onGenerate' | 'onClearAll'>,
): SetColumnProps<P> {
  const { state, box } = page;
  return {
    ...page.models,
    ...costs,
    ...own,
    params: page.runParams,
    setParams: state.setParams,
    productImages: state.session.productImages,
    styleImages: state.session.styleImages,
    onImages: (kind, list) => state.patchSession(kind === 'product' ? { productImages: list } : { styleImages: list }),
    onFiles: (kind, files, at) => void page.intake.takeFiles(kind, files, at),
    promptText: box.promptText,
    onPromptChange: box.onPromptChange,
    onPromptCommit: box.onPromptCommit,
    analyzing: page.runs.analyse.busy,
    generating: page.runs.generate.busy,
    sizeOptions: page.sizeOptions,
    runStatus: runCountsText(countSlots(state.session.tasks)),
    lastError: page.lastError,
  };
}
