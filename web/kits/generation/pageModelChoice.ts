// The model lists a generation page offers, and the page's own drawing and analysis choice: a
// drawing model that is not offered becomes the shell's pick (by id or model name), else the first;
// an analysis model that is no longer offered is replaced the same way.
import { useEffect, useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, drawingModelOptions, setDrawingModelOptions } from '../../services/models/pageModels';

/** 'all' drawing models, or the 'set' list that leaves out the edit-only families. */
export type DrawingModelList = 'all' | 'set';

const DRAWING_LISTS: Record<DrawingModelList, typeof drawingModelOptions> = { all: drawingModelOptions, set: setDrawingModelOptions };

/** The drawing and analysis model lists, built again when the model configs arrive or change. */
export function usePageModelOptions(list: DrawingModelList = 'all') {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const drawingModels = useMemo(() => DRAWING_LISTS[list](), [modelConfigs, list]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  return { drawingModels, languageModels };
}

/** The two lists and a choice of each kept by the page itself (the shell's pick is only read). */
export function usePageModelChoice(list: DrawingModelList = 'all') {
  const { drawingModels, languageModels } = usePageModelOptions(list);
  const storeDrawing = useStore((s) => s.selectedDrawingModel);
  const storeLanguage = useStore((s) => s.selectedLanguageModel);
  const [drawingModel, setDrawingModel] = useState('');
  const [languageModel, setLanguageModel] = useState('');
  useEffect(() => {
    if (!drawingModels.some((o) => o.value === drawingModel)) setDrawingModel(chooseDrawingModel('', drawingModels, storeDrawing));
  }, [drawingModels, drawingModel, storeDrawing]);
  useEffect(() => setLanguageModel((cur) => chooseAnalysisModel(cur, languageModels, storeLanguage)), [languageModels, storeLanguage]);
  return { drawingModels, languageModels, drawingModel, setDrawingModel, languageModel, setLanguageModel };
}
