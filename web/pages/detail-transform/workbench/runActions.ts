// The paid actions of the workbench, each one run per click: the analysis, the whole set, one
// page again, and saving the finished pages to the works.
import { TRANSFORM_FONT_STRATEGY_CATEGORY_RULES, getFontStrategy, matchFontStrategyForCategory } from '../../../presets/promptVocabulary';
import { toast } from '../../../kits/generation/toast';
import { useOneRun } from '../../../kits/generation/useOneRun';
import { NO_PRODUCT_PHOTO_TEXT, currentVersionOf, failureText } from '../../../kits/generation/sets';
import { transformPageTitle } from '../analysis/pageTitle';
import { isFastReplace, promptModeFor } from '../modes';
import { runTransformAnalysis } from './analysisRun';
import { newGroupId, newSetTitle, regeneratePage, runTransformGeneration, saveSetToWorks, versionMode, type RunIO, type SetContext } from './generationRun';
import { blankSlot, type TransformSlot, type TransformVersion } from './slots';
import type { WorkbenchState } from './workbenchState';

export interface RunWiring {
  context: () => SetContext;
  io: RunIO;
  urlOf: (slot: TransformSlot) => string;
  /** A new analysis replaces the record an unsaved page edit was made on. */
  dropDraft: () => void;
  /** A new run starts with no preview and no looked-up addresses. */
  onRunStart: () => void;
}

export function useRunActions(s: WorkbenchState, w: RunWiring) {
  const { config, root, shopName, productImages, referenceImages, analysisResult, prompt, slotsRef, setSlots } = s;
  const runPage = `detail-transform:${config.mode}`;
  const analyseRun = useOneRun(runPage, 'analyse');
  const generateRun = useOneRun(runPage, 'generate');
  const regenerateRun = useOneRun(runPage, 'regenerate');

  const fast = isFastReplace(config.mode, prompt);
  const needsAnalysis = !fast && !analysisResult.trim() && !prompt.trim();
  const canGenerate = productImages.length > 0 && referenceImages.length > 0 && !needsAnalysis;

  /** The set's id, made and kept when there is none yet. */
  const currentGroupId = () => {
    if (s.groupId) return s.groupId;
    const gid = newGroupId(config);
    s.setGroupId(gid);
    return gid;
  };

  const analyseNow = async () => {
    if (productImages.length === 0) return toast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return toast('warning', `请先上传${config.referenceLabel}`);
    s.setError('');
    try {
      const outcome = await runTransformAnalysis({ config, model: s.languageModel, productImages, referenceImages, outputLanguage: s.outputLanguage, promptText: prompt, onProgress: s.setProgress });
      s.setAnalysisRaw(outcome.raw);
      s.setAnalysisJson(outcome.record);
      s.setAnalysisResult(outcome.text);
      s.setPrompt(outcome.text);
      w.dropDraft();
      const strategy = outcome.category ? matchFontStrategyForCategory(outcome.category, TRANSFORM_FONT_STRATEGY_CATEGORY_RULES) : undefined;
      if (strategy) {
        s.setFontStrategy(strategy);
        toast('info', `已根据品类「${outcome.category}」自动设置字体策略：${getFontStrategy(strategy)?.mood ?? strategy}`);
      }
      setSlots(referenceImages.map((_, i) => blankSlot(i + 1, transformPageTitle(outcome.record, i), 'idle')));
      s.setActiveKey('page-1');
      if (outcome.warning) toast('warning', outcome.warning);
      if (outcome.success) toast('success', outcome.success);
    } catch (e) {
      s.setError(failureText(e, '分析异常'));
      toast('error', failureText(e, '分析失败'));
    } finally {
      s.setProgress('');
    }
  };

  const generateNow = async () => {
    if (productImages.length === 0) return toast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return toast('warning', `请先上传${config.referenceLabel}`);
    if (needsAnalysis) return toast('warning', config.analyzeRequiredMessage);
    s.setError('');
    const gid = newGroupId(config);
    const promptMode = promptModeFor(config.mode, fast);
    s.setGroupId(gid);
    w.onRunStart();
    const title = await newSetTitle(config, root, shopName, promptMode);
    s.setSetTitle(title);
    try {
      await runTransformGeneration(w.context(), w.io, { groupId: gid, title, promptMode });
    } catch (e) {
      s.setError(failureText(e, '提交失败'));
      toast('error', failureText(e, '提交失败'));
    }
  };

  const regenerateNow = async (positionId: string, edited?: string) => {
    if (!s.drawingModel) return toast('warning', '请选择绘图模型');
    // Drawn without the product the page would be paid for and wrong.
    if (productImages.length === 0) return toast('warning', NO_PRODUCT_PHOTO_TEXT);
    const slot = slotsRef.current.find((x) => x.positionId === positionId);
    if (!slot) return;
    w.io.updateSlot(positionId, (x) => ({ ...x, status: 'running', regenerating: true, error: undefined }));
    const gid = currentGroupId();
    try {
      await regeneratePage(w.context(), w.io, { slot, editedPrompt: edited, groupId: gid, title: s.setTitle || config.setTitle });
    } catch (e) {
      w.io.updateSlot(positionId, (x) => ({ ...x, status: 'failed', regenerating: false, error: failureText(e, '重新生成失败') }));
      toast('error', failureText(e, '重新生成失败'));
    }
  };

  const saveToWorks = async () => {
    if (!root) return toast('warning', '请先选择项目目录');
    if (!slotsRef.current.some((x) => x.status === 'success')) return toast('warning', '没有可保存的生成结果');
    const gid = currentGroupId();
    let title = s.setTitle;
    if (!title) {
      const first = slotsRef.current.find((x) => x.status === 'success');
      title = await newSetTitle(config, root, shopName, versionMode(config, first && (currentVersionOf(first) as TransformVersion), prompt));
      s.setSetTitle(title);
    }
    try {
      const n = await saveSetToWorks(w.context(), { slots: slotsRef.current, groupId: gid, title });
      toast('success', `已保存 ${n} 张到作品库`);
    } catch (e) {
      toast('error', failureText(e, '保存失败'));
    }
  };

  return {
    fast,
    needsAnalysis,
    canGenerate,
    analyzing: analyseRun.busy,
    generating: generateRun.busy,
    analyse: () => analyseRun.run(analyseNow),
    generate: () => generateRun.run(generateNow),
    regenerate: (positionId: string, edited?: string) => regenerateRun.run(() => regenerateNow(positionId, edited), positionId),
    saveToWorks,
  };
}

export type RunActions = ReturnType<typeof useRunActions>;
