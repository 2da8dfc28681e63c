// The buyer-show road apart from the component: cards, prompts of a batch, the submission of
// one card and the saving of its result.

import { BUYER_SHOW_NEGATIVE, choiceLabel, type BuyerSelections } from '../../presets/buyerShow';
import { buildBuyerShowPrompt, buyerAnalysisTextFromJson } from './prompts/buyerShowPrompt';
import { buildAdvancedOptionsPrompt, buildTextFidelityBlock, buildTextFidelityInline, buildTextFidelityNegative, type AdvancedOptions } from '../../kits/generation/advancedOptions';
import { balancedObjectFrom, isPlainObject, tryParse } from '../../services/analysis/jsonScan';
import { normalizeList } from '../../services/analysis/analysisParser';
import type { ImageAnalyzeResult } from '../../services/analysis/imageAnalyzeResult';
import type { PicturePlan } from '../../services/saving';
import { useStore } from '../../shell/store';
import type { RunningTask } from '../../services/cloud/taskTypes';

export const BUYER_ROUTE = '/ecommerce/feature-image';
export const BUYER_DIR = 'maijiaxiu-shengcheng';
export const BUYER_PAGE = 'buyer-show';
export const MAX_BUYER_IMAGES = 4;

export interface BuyerCard {
  id: string;
  title: string;
  prompt: string;
  status: 'queued' | 'running' | 'success' | 'failed';
  taskId?: number | string;
  imageUrl?: string;
  localPath?: string;
  savedAt?: string;
  error?: string;
}

export interface BuyerSettings {
  selections: BuyerSelections;
  count: number;
  supplement: string;
  analysisText: string;
  advanced: AdvancedOptions;
  ratio: string;
  size: string;
}

/** Why a run cannot start, or '' when it can. */
export function generateRefusal(productCount: number, drawingModel: string, count: number, max: number): string {
  if (productCount === 0) return '请先上传商品图';
  if (!drawingModel) return '请先选择绘图模型';
  if (count > max) return `单次最多生成 ${max} 张`;
  return '';
}

export const submitSummary = (submitted: number) =>
  submitted === 0 ? '所有任务均提交失败' : `已提交 ${submitted} 个绘图任务，结果到达后自动显示`;

const rand4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

export function buyerPrompts(settings: BuyerSettings, productCount: number, referenceCount: number): string[] {
  const protect = productCount > 0 && settings.advanced.preserveText;
  const n = Math.max(1, settings.count);
  return Array.from({ length: n }, (_, index) =>
    buildBuyerShowPrompt({
      index,
      count: n,
      productCount,
      referenceCount,
      selections: settings.selections,
      analysisText: settings.analysisText,
      supplement: settings.supplement,
      textFidelityBlock: protect ? buildTextFidelityBlock() : undefined,
      textFidelityLine: protect ? buildTextFidelityInline() : undefined,
      advancedPrompt: buildAdvancedOptionsPrompt(settings.advanced),
    }),
  );
}

export function buyerNegative(productCount: number, advanced: AdvancedOptions): string {
  return productCount > 0 && advanced.preserveText ? BUYER_SHOW_NEGATIVE + ', ' + buildTextFidelityNegative() : BUYER_SHOW_NEGATIVE;
}

export function newCards(prompts: string[], now = Date.now()): BuyerCard[] {
  return prompts.map((prompt, i) => ({
    id: `buyer-${now}-${i}-${rand4()}`,
    title: prompts.length > 1 ? `买家秀-${i + 1}` : '买家秀',
    prompt,
    status: 'queued',
  }));
}

export function buyerAssets(products: string[], references: string[]) {
  return [
    ...products.map((url, i) => ({ id: 'buyer-product-' + i, url, name: '商品图' + (i + 1), type: 'product' })),
    ...references.map((url, i) => ({ id: 'buyer-ref-' + i, url, name: '参考图' + (i + 1), type: 'style' })),
  ];
}

/** The analysis box text: from the answer's trailing JSON when it has one, else from the parsed result. */
export function buyerAnalysisText(result: ImageAnalyzeResult): string {
  const raw = result.raw ?? '';
  const at = raw.lastIndexOf('【STRUCTURED_DATA】');
  if (at >= 0) {
    const json = balancedObjectFrom(raw, at);
    const parsed = json ? tryParse(json) : null;
    if (parsed?.ok && isPlainObject(parsed.value) && raw.slice(raw.indexOf(json!, at) + json!.length).trim() === '') {
      const text = buyerAnalysisTextFromJson(parsed.value);
      if (text) return text;
    }
  }
  const list = (v: unknown) => normalizeList(v).join('、');
  const lines = [
    result.category ? '商品品类：' + result.category : '',
    result.material ? '材质工艺：' + result.material + (result.surfaceTechnique ? '，' + result.surfaceTechnique : '') : '',
    result.shapeLanguage ? '形状结构：' + result.shapeLanguage : '',
    list(result.colors) ? '主色：' + list(result.colors) : '',
    list(result.sellingPoints) ? '核心卖点：' + list(result.sellingPoints) : '',
    list(result.suitableScenes) ? '适合场景：' + list(result.suitableScenes) : '',
    result.targetAudience ? '目标人群：' + result.targetAudience : '',
    list(result.platformSuggestions) ? '平台建议：' + list(result.platformSuggestions) : '',
  ].filter((l) => l !== '');
  return lines.length ? lines.join('\n') : raw;
}

/** The first image of a finished task: URL, else inline data. */
export function buyerResultImage(task: Pick<RunningTask, 'resultData' | 'resultUrl'>): string {
  const url = task.resultData?.imageUrls?.[0] || task.resultUrl;
  if (url) return url;
  const inline = task.resultData?.base64Data?.find((b) => typeof b === 'string' && b !== '');
  return inline ? (inline.startsWith('data:') ? inline : 'data:image/png;base64,' + inline) : '';
}

export function buyerMetadata(card: BuyerCard, s: BuyerSettings, model: string, productCount: number, referenceCount: number, size: string): Record<string, string> {
  const sel = s.selections;
  return {
    taskType: 'feature_image',
    prompt: card.prompt,
    negative_prompt: buyerNegative(productCount, s.advanced),
    model,
    aspect_ratio: s.ratio,
    size,
    resolution: s.size,
    product_images: String(productCount),
    reference_images: String(referenceCount),
    buyerRole: choiceLabel('buyerRole', sel.buyerRole),
    age: choiceLabel('age', sel.age),
    gender: choiceLabel('gender', sel.gender),
    region: choiceLabel('region', sel.region),
    scene: choiceLabel('scene', sel.scene),
    shooting: choiceLabel('shooting', sel.shooting),
    shot: choiceLabel('shot', sel.shot),
    emotion: choiceLabel('emotion', sel.emotion),
    platform: choiceLabel('platform', sel.platform),
    realism: choiceLabel('realism', sel.realism),
    created_at: new Date().toISOString(),
  };
}

/** The plan of a card's picture: into the buyer-show folder of the shop open at the click, with its settings. */
export function buyerPlan(metadata: Record<string, string>): PicturePlan {
  const project = useStore.getState().currentProject;
  return { kind: 'picture', root: project?.rootPath ?? '', name: { subDir: BUYER_DIR, route: BUYER_ROUTE, storeName: String(project?.name ?? '') }, metadata };
}
