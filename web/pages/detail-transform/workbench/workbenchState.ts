// The workbench's state: the fields of one replica/replace session, bound to page memory, kept
// in session storage 2 s after the last change and at unmount, and the run context built from it.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { loadImageSize } from '../../../services/files/canvasImage';
import { useShownListAgain } from '../../../services/files/useShownAgain';
import { usePageMemory } from '../../../shell/pageMemory';
import { useStore } from '../../../shell/store';
import { toast } from '../../../kits/generation/toast';
import type { ReferenceSize } from '../prompts/transformSize';
import type { TransformModeConfig } from '../modes';
import type { RunIO, SetContext } from './generationRun';
import { DEFAULT_FONT_STRATEGY, loadStart, saveParams, saveSlotsNow, saveWork } from './sessionState';
import type { TransformSlot } from './slots';

async function naturalSize(url: string): Promise<ReferenceSize | null> {
  return (await loadImageSize(url)) ?? null;
}

export type SlotsUpdate = TransformSlot[] | ((list: TransformSlot[]) => TransformSlot[]);

export function useWorkbenchState(config: TransformModeConfig) {
  const start = useMemo(() => loadStart(config), [config]);
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');

  const [productImages, setProductImages] = useState<string[]>(start.work.productImages);
  const [referenceImages, setReferenceImages] = useState<string[]>(start.work.referenceImages);
  useShownListAgain(productImages, root, setProductImages);
  useShownListAgain(referenceImages, root, setReferenceImages);
  const [referenceSizes, setReferenceSizes] = useState<Array<ReferenceSize | null>>([]);
  const [analysisResult, setAnalysisResult] = useState(start.work.analysisResult);
  const [analysisRaw, setAnalysisRaw] = useState(start.work.analysisRaw);
  const [analysisJson, setAnalysisJson] = useState<JsonObject | null>(start.work.analysisJson);
  const [prompt, setPrompt] = useState(start.work.prompt);
  const [activeKey, setActiveKey] = useState(start.params.activeReplicaPromptPageKey || 'page-1');
  const [aspectRatio, setAspectRatio] = useState(start.params.aspectRatio);
  const [resolution, setResolution] = useState(start.params.resolution);
  const [outputLanguage, setOutputLanguage] = useState(start.params.outputLanguage);
  const [fontStrategy, setFontStrategy] = useState(start.params.fontStrategy || DEFAULT_FONT_STRATEGY);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');
  const [groupId, setGroupId] = useState('');
  const [setTitle, setSetTitle] = useState('');
  const [slots, setSlotsState] = useState<TransformSlot[]>(start.work.tasks);
  const [progress, setProgress] = useState('');
  const [error, setError] = useState('');

  usePageMemory(
    config.sessionTaskKey,
    {
      productImages: [productImages, setProductImages],
      referenceImages: [referenceImages, setReferenceImages],
      analysisResult: [analysisResult, setAnalysisResult],
      analysisRaw: [analysisRaw, setAnalysisRaw],
      analysisJson: [analysisJson, setAnalysisJson],
      prompt: [prompt, setPrompt],
      activeReplicaPromptPageKey: [activeKey, setActiveKey],
      tasks: [slots, () => undefined],
      aspectRatio: [aspectRatio, setAspectRatio],
      resolution: [resolution, setResolution],
      outputLanguage: [outputLanguage, setOutputLanguage],
      fontStrategy: [fontStrategy, setFontStrategy],
      selectedLanguageModel: [languageModel, setLanguageModel],
      selectedDrawingModel: [drawingModel, setDrawingModel],
      taskGroupId: [groupId, setGroupId],
      currentSetTitle: [setTitle, setSetTitle],
    },
    { clearOnReload: ['tasks', 'referenceImages', 'productImages', 'analysisResult', 'analysisRaw', 'analysisJson', 'prompt'] },
  );

  // The grid as last set, readable at once: pages finish between renders.
  const slotsRef = useRef(slots);
  const setSlots = useCallback(
    (next: SlotsUpdate) => {
      slotsRef.current = typeof next === 'function' ? next(slotsRef.current) : next;
      setSlotsState(slotsRef.current);
      saveSlotsNow(config, slotsRef.current);
    },
    [config],
  );

  return {
    config,
    start,
    root,
    shopName,
    productImages,
    setProductImages,
    referenceImages,
    setReferenceImages,
    referenceSizes,
    setReferenceSizes,
    analysisResult,
    setAnalysisResult,
    analysisRaw,
    setAnalysisRaw,
    analysisJson,
    setAnalysisJson,
    prompt,
    setPrompt,
    activeKey,
    setActiveKey,
    aspectRatio,
    setAspectRatio,
    resolution,
    setResolution,
    outputLanguage,
    setOutputLanguage,
    fontStrategy,
    setFontStrategy,
    languageModel,
    setLanguageModel,
    drawingModel,
    setDrawingModel,
    groupId,
    setGroupId,
    setTitle,
    setSetTitle,
    slots,
    slotsRef,
    setSlots,
    progress,
    setProgress,
    error,
    setError,
  };
}

export type WorkbenchState = ReturnType<typeof useWorkbenchState>;

/** The natural sizes of the reference pages, read again whenever the list changes. */
export function useReferenceSizes(s: WorkbenchState): void {
  const { referenceImages, setReferenceSizes } = s;
  useEffect(() => {
    let alive = true;
    void Promise.all(referenceImages.map(naturalSize)).then((list) => alive && setReferenceSizes(list));
    return () => {
      alive = false;
    };
  }, [referenceImages, setReferenceSizes]);
}

/** The work and settings records, written 2 s after the last change and at unmount. */
export function useSessionSaving(s: WorkbenchState): void {
  const { config, productImages, referenceImages, analysisResult, analysisRaw, analysisJson, prompt, fontStrategy, slotsRef } = s;
  const { aspectRatio, resolution, outputLanguage, activeKey } = s;
  const work = useCallback(
    () => ({ productImages, referenceImages, analysisResult, analysisRaw, analysisJson, prompt, fontStrategy, tasks: slotsRef.current }),
    [productImages, referenceImages, analysisResult, analysisRaw, analysisJson, prompt, fontStrategy, slotsRef],
  );
  const params = useMemo(() => ({ aspectRatio, resolution, outputLanguage, fontStrategy, activeReplicaPromptPageKey: activeKey }), [aspectRatio, resolution, outputLanguage, fontStrategy, activeKey]);
  const latest = useRef({ work, params });
  latest.current = { work, params };
  useEffect(() => {
    const t = setTimeout(() => {
      saveWork(config, latest.current.work());
      saveParams(config, latest.current.params);
    }, 2000);
    return () => clearTimeout(t);
  }, [work, params, config]);
  useEffect(
    () => () => {
      saveWork(config, latest.current.work());
      saveParams(config, latest.current.params);
    },
    [config],
  );
}

/**
 * What a run reads (`context`, built at the moment it is asked for) and how it changes the grid
 * (`io`). `resumeRef` is filled by the resume hook, which is set up after the runs.
 */
export function useRunContext(s: WorkbenchState) {
  const { config, productImages, referenceImages, referenceSizes, analysisJson, prompt, aspectRatio, resolution, outputLanguage, drawingModel, root, shopName, languageModel, fontStrategy, setSlots } = s;
  const context = useCallback(
    (): SetContext => ({
      config,
      productImages,
      referenceImages,
      referenceSizes,
      analysisJson,
      promptText: prompt,
      aspectRatio,
      resolution,
      outputLanguage,
      drawingModel,
      root,
      shopName,
      languageModel,
      fontStrategy,
    }),
    [config, productImages, referenceImages, referenceSizes, analysisJson, prompt, aspectRatio, resolution, outputLanguage, drawingModel, root, shopName, languageModel, fontStrategy],
  );
  const resumeRef = useRef<(id: number | string) => void>(() => undefined);
  const io: RunIO = useMemo(
    () => ({
      updateSlot: (positionId, change) => setSlots((list) => list.map((x) => (x.positionId === positionId ? change(x) : x))),
      replaceSlots: (list) => setSlots(list),
      notify: (kind, text) => toast(kind, text),
      markResumed: (id) => resumeRef.current(id),
    }),
    [setSlots],
  );
  return { context, io, resumeRef };
}
