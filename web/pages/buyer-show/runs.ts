// What the page's buttons start: the product analysis, a batch of cards submitted one after
// another, one card's regeneration, and the page's own reset. Each run holds its button until its
// submissions are answered, and a reset in between stops what is still to come.
import { useRef } from 'react';
import { useStore } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { runImageAnalysis } from '../../services/analysis/useImageAnalyze';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { submitDrawing } from '../../services/tasks/drawingSubmit';
import { BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT, MAX_BUYER_SHOW_COUNT } from '../../presets/buyerShow';
import { buyerShowAnalysisRequest } from './prompts/buyerShowPrompt';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import {
  BUYER_PAGE,
  buyerAnalysisText,
  buyerAssets,
  buyerMetadata,
  buyerNegative,
  buyerPlan,
  buyerPrompts,
  generateRefusal,
  newCards,
  submitSummary,
  type BuyerCard,
} from './generation';
import { PAGE_SCOPE, type BuyerCards, type BuyerInputs } from './state';
import type { BuyerModels } from './models';
import { failureText } from '../../kits/generation/sets/failureText';

/** The metadata a card is submitted and saved with: the settings at the click. */
export function useCardMetadata(inputs: BuyerInputs, models: BuyerModels) {
  const settingsRef = useRef(inputs.settings);
  settingsRef.current = inputs.settings;
  const { drawingModel, dims } = models;
  return (card: BuyerCard) =>
    buyerMetadata(card, settingsRef.current, String(getCanonicalModelName(drawingModel) ?? drawingModel), inputs.products.length, inputs.references.length, `${dims.width}x${dims.height}`);
}

export function useBuyerRuns(inputs: BuyerInputs, models: BuyerModels, { cards, setCards, patchCard }: BuyerCards, metadataOf: (card: BuyerCard) => Record<string, string>, clearDisplay: () => void) {
  const analyseRun = useOneRun(BUYER_PAGE, 'analyse');
  const generateRun = useOneRun(BUYER_PAGE, 'generate');
  const regenerateRun = useOneRun(BUYER_PAGE, 'regenerate');
  const { products, references, settings } = inputs;
  const { drawingModel, languageModel, size } = models;

  const onAnalyze = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (looksLikeStructuredAnalysis(settings.analysisText)) toast('warning', '已忽略非用户提示词或长度超1000字的内容');
    const stillShown = sameRound(BUYER_PAGE);
    try {
      const result = await runImageAnalysis({
        images: [...products, ...references],
        model: languageModel,
        prompt: buyerShowAnalysisRequest(products.length, references.length),
        systemPrompt: BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
      });
      if (!stillShown()) return;
      inputs.setAnalysis(buyerAnalysisText(result));
      toast('success', '商品分析完成');
    } catch (e) {
      toast('error', (e instanceof Error && e.message) || '商品分析失败');
    }
  };

  const submitCard = async (card: BuyerCard, stillShown: () => boolean) => {
    try {
      const [id] = await submitDrawing(
        card.prompt,
        {
          modelId: drawingModel,
          sizeValue: { ratio: settings.ratio, resolution: size },
          assets: buyerAssets(products, references),
          negativePrompt: buyerNegative(products.length, settings.advanced),
          primaryImageMode: 'first_asset',
          taskType: 'feature_image',
          page: BUYER_PAGE,
          savePlan: buyerPlan(metadataOf(card)),
        },
        1,
      );
      // A reset meanwhile: the saver still saves the result.
      if (!stillShown()) return false;
      if (id === undefined || id === null || id === '') {
        patchCard(card.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      patchCard(card.id, { status: 'running', taskId: id });
      return true;
    } catch (e) {
      patchCard(card.id, { status: 'failed', error: failureText(e, '提交失败') });
      return false;
    }
  };

  const onGenerate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    const refusal = generateRefusal(products.length, drawingModel, settings.count, MAX_BUYER_SHOW_COUNT);
    if (refusal) return toast('error', refusal);
    const stillShown = sameRound(BUYER_PAGE);
    const next = newCards(buyerPrompts(settings, products.length, references.length));
    setCards(next);
    let ok = 0;
    // One after another: a reset in between submits no more cards.
    for (const card of next) {
      if (!stillShown()) return;
      if (await submitCard(card, stillShown)) ok++;
    }
    toast(ok === 0 ? 'error' : 'success', submitSummary(ok));
  };

  const regenerate = (card: BuyerCard, prompt = card.prompt) => regenerateRun.run(() => regenerateNow(card, prompt), card.id);
  const regenerateNow = async (card: BuyerCard, prompt: string) => {
    // the saved path goes first, or the new result would count as already saved
    const fresh = { ...card, prompt, status: 'queued' as const, localPath: undefined, savedAt: undefined, imageUrl: undefined, error: undefined, taskId: undefined };
    patchCard(card.id, fresh);
    if (!(await submitCard(fresh, sameRound(BUYER_PAGE)))) toast('error', '生成失败');
  };

  // Only this page starts over; the saver still saves its cards' running tasks.
  const reset = () => {
    startOver(BUYER_PAGE);
    inputs.clearInputs();
    useStore.getState().clearBuyerShowTasks();
    clearDisplay();
    resetPage(PAGE_SCOPE);
  };

  return { analysing: analyseRun.busy, generating: generateRun.busy, onAnalyze, onGenerate, regenerate, reset };
}
