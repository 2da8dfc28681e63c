// "商品融合分析": one analysis task over the pictures, its answer read into the record that
// pre-fills the twelve fusion parameters, and the analysis box that shows the record section by
// section (edits written back after a pause) or, before a record, the seller's supplement.
import { App as AntApp } from 'antd';
import { useEffect, useRef, useState } from 'react';
import { FUSION_CONTROL_KEYS } from '../../presets/fusion';
import { FUSION_ANALYSIS_SYSTEM_PROMPT, buildImageOrderProtocol } from './prompts/analysisRequest';
import { submitTask } from '../../services/tasks/submitTask';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { useOneRun } from '../../kits/generation/useOneRun';
import { readFusionAnswer, proseOfAnswer } from './analysisReader';
import { sectionText, writeSectionBack } from './sections';
import { FUSION_MODES, FUSION_PAGE, defaultWork, modeLabel, type FusionSection } from './state';
import { analysisSupplement } from './generation';
import type { FusionMemory } from './memory';
import { rejectionText } from '../../services/rejectionText';

// The running analysis outlives the page (leaving and coming back rebinds it).
let pendingAnalysis: RunningTaskId | null = null;

export function useFusionAnalysis(page: FusionMemory, languageModel: string) {
  const { message } = AntApp.useApp();
  const { products, backgrounds, params, work, setWork } = page;
  const [error, setError] = useState('');
  const [analyzing, setAnalyzing] = useState(pendingAnalysis !== null);
  const [sectionDraft, setSectionDraft] = useState<string | null>(null);
  const analyseRun = useOneRun(FUSION_PAGE, 'analyse');
  const { bind } = useGlobalTaskSync();

  const takeAnalysis = useRef<(task: RunningTask) => void>(() => {});
  takeAnalysis.current = (task: RunningTask) => {
    pendingAnalysis = null;
    setAnalyzing(false);
    const text = task.resultData?.analysis || task.resultData?.imageUrls?.[0] || '';
    if (!text) return void setError('分析无结果');
    const record = readFusionAnswer(text);
    if (record) {
      const found = (record.fusionControls ?? {}) as Record<string, unknown>;
      const merged = { ...work.fusionControls };
      for (const key of FUSION_CONTROL_KEYS) if (typeof found[key] === 'string' && found[key]) merged[key] = found[key] as string;
      setWork((w) => ({ ...w, analysisResult: text, structuredData: record, fusionControls: merged, activeSection: 'overview' }));
      setSectionDraft(null);
      const recommended = (record.fusionPlan as Record<string, unknown> | undefined)?.recommendMode;
      if (typeof recommended === 'string' && recommended !== params.mode && FUSION_MODES.some((m) => m.value === recommended)) {
        message.info(`分析建议模式: ${modeLabel(recommended)}。当前可点击 Segmented 切换。`);
      }
      message.success('商品融合分析完成，12 项参数已自动预填');
    } else {
      setWork((w) => ({ ...w, analysisResult: text, prompt: proseOfAnswer(text) || '分析已完成,可在提示词框查看结果。' }));
      message.success('商品融合分析完成');
    }
  };
  const bindAnalysis = (taskId: RunningTaskId) =>
    bind(taskId, {
      taskType: 'image_analysis',
      taskNo: `ANA-${taskId}`,
      onSuccess: (t) => takeAnalysis.current(t),
      onFail: (t) => {
        pendingAnalysis = null;
        setAnalyzing(false);
        setError(t.errorMessage || '分析失败');
      },
    });
  useEffect(() => {
    if (pendingAnalysis !== null) bindAnalysis(pendingAnalysis);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const submitAnalysis = async () => {
    if (products.length === 0) return void message.warning('请先上传商品图片');
    const supplement = analysisSupplement(work.prompt, !!work.structuredData);
    const bgCount = params.mode === 'pure_ai' ? 0 : backgrounds.length;
    setError('');
    setAnalyzing(true);
    try {
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt: buildImageOrderProtocol(products.length, bgCount, supplement),
        model: languageModel || undefined,
        images: params.mode === 'pure_ai' ? products : [...products, ...backgrounds],
        extra: { system_prompt: FUSION_ANALYSIS_SYSTEM_PROMPT, mode: params.mode },
      });
      pendingAnalysis = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      setAnalyzing(false);
      setError('分析异常');
      message.error(rejectionText(e, '分析异常'));
    }
  };

  // The button stays busy while the answer is awaited, also across a remount.
  const analyze = () => (pendingAnalysis === null ? analyseRun.run(submitAnalysis) : undefined);

  const clearAnalysis = () => {
    setWork(defaultWork(params.mode));
    setSectionDraft(null);
    setError('');
  };

  // --- the analysis box --------------------------------------------------------------------
  const commitSection = () => {
    if (sectionDraft === null || !work.structuredData) return;
    const next = writeSectionBack(work.structuredData, work.activeSection, sectionDraft);
    if (next !== work.structuredData) setWork((w) => ({ ...w, structuredData: next }));
  };
  useEffect(() => {
    if (sectionDraft === null) return;
    const t = setTimeout(commitSection, 500);
    return () => clearTimeout(t);
  }, [sectionDraft]); // eslint-disable-line react-hooks/exhaustive-deps
  const boxText = work.structuredData ? (sectionDraft ?? sectionText(work.structuredData, work.activeSection)) : work.prompt;
  const chooseSection = (section: FusionSection) => {
    commitSection();
    setSectionDraft(null);
    setWork((w) => ({ ...w, activeSection: section }));
  };
  const typeInBox = (text: string) => (work.structuredData ? setSectionDraft(text) : setWork((w) => ({ ...w, prompt: text })));

  /** What a page reset clears here; a running analysis still answers. */
  const clear = () => {
    setSectionDraft(null);
    setError('');
  };

  return { error, busy: analyzing || analyseRun.busy, analyze, clearAnalysis, boxText, commitSection, chooseSection, typeInBox, clear };
}

export type FusionAnalysis = ReturnType<typeof useFusionAnalysis>;
