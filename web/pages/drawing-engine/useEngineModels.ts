// The engine's two models: the drawing model (from the address, else the default drawing model,
// else the task-type row's model, else the first) with the capabilities that decide its modes, and
// the language model of creative expansion.

import { useEffect, useMemo, useState } from 'react';
import { apiClient } from '../../shell/apiClient';
import { useStore } from '../../shell/store';
import { analysisModelOptions } from '../../services/models/pageModels';
import { findModelConfig, getModelOptionsByType, modelTextName, type ModelSelectOption } from '../../services/models/modelsConfig';
import { capabilityNames, taskConfigLlmModelId, taskConfigTaskId, type TaskTypeConfig } from '../../services/cloud/taskTypes';
import { allowedMode, type EngineMode } from './engineModel';
import type { MemorySetter } from './state';

const DEFAULT_DRAWING_MODEL = 'nano-banana-2';
/** Shown while no drawing model is chosen yet. */
export const NO_MODEL_LABEL = '未选择';

/** The model id of a task-type row ("drawing", "creative"), or "". */
const rowModel = (rows: readonly TaskTypeConfig[], taskId: string) => {
  const row = rows.find((c) => taskConfigTaskId(c) === taskId);
  return String((row && taskConfigLlmModelId(row)) ?? '');
};

const listed = (options: readonly ModelSelectOption[], idOrName: string) => options.find((o) => o.value === idOrName || o._modelName === idOrName);

export interface EngineModels {
  drawingOptions: ModelSelectOption[];
  languageOptions: ModelSelectOption[];
  /** The chosen drawing model's option value, when it is listed. */
  drawingValue?: string;
  /** The model id the service is asked for. */
  modelName: string;
  /** The drawing model as the page's text names it (never its id). */
  modelLabel: string;
  languageModel: string;
  setLanguageModel: (value: string) => void;
  languageName: string;
  capabilities: string[];
}

export function useEngineModels(selectedModel: string, drawingMode: EngineMode, set: MemorySetter): EngineModels {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const [languageModel, setLanguageModel] = useState('');
  const [capabilities, setCapabilities] = useState<string[]>([]);
  // The model `capabilities` were read for: a restored mode waits for its own model's list.
  const [capabilitiesOf, setCapabilitiesOf] = useState<string | null>(null);

  const drawingOptions = useMemo(() => getModelOptionsByType('image', true), [modelConfigs]);
  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  useEffect(() => {
    if (listed(drawingOptions, selectedModel)) return;
    const query = new URLSearchParams(window.location.search).get('model');
    const preferred = rowModel(taskTypeConfigs, 'drawing');
    const pick =
      (query ? listed(drawingOptions, query) : undefined) ??
      drawingOptions.find((o) => o._modelName === DEFAULT_DRAWING_MODEL) ??
      drawingOptions.find((o) => o.value === preferred) ??
      drawingOptions[0];
    // Read against the value of the moment: a choice the page memory brings back in this same
    // commit is kept, not overwritten by the default.
    if (pick) set('selectedModel', (cur) => (listed(drawingOptions, cur) ? cur : pick.value));
  }, [drawingOptions, selectedModel, set, taskTypeConfigs]);
  useEffect(() => {
    if (languageOptions.some((o) => o.value === languageModel)) return;
    const preferred = rowModel(taskTypeConfigs, 'creative');
    setLanguageModel(languageOptions.find((o) => o.value === preferred)?.value ?? languageOptions[0]?.value ?? '');
  }, [languageOptions, languageModel, taskTypeConfigs]);
  const option = listed(drawingOptions, selectedModel);
  const modelName = option?._modelName ?? selectedModel;
  const chosen = option ? findModelConfig(option.value) : undefined;
  const languageName = languageOptions.find((o) => o.value === languageModel)?._modelName ?? languageModel;

  useEffect(() => {
    setCapabilities(capabilityNames(findModelConfig(selectedModel)));
    setCapabilitiesOf(selectedModel);
    let live = true;
    void apiClient
      .get<unknown>('/admin/models', { params: { model_type: 'image' } })
      .then((answer) => {
        const list = Array.isArray(answer) ? answer : ((answer as { items?: unknown[]; models?: unknown[] })?.items ?? (answer as { models?: unknown[] })?.models ?? []);
        const entry = (list as Array<Record<string, unknown>>).find((m) => m.model_name === modelName);
        if (live && entry) setCapabilities(capabilityNames(entry as never));
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [selectedModel, modelName]);
  useEffect(() => {
    // No model chosen yet (the first pass, before the memory is back): no mode to correct.
    if (!selectedModel || capabilitiesOf !== selectedModel) return;
    const next = allowedMode(drawingMode, capabilities);
    if (next !== drawingMode) set('drawingMode', next);
  }, [capabilities, capabilitiesOf, selectedModel, drawingMode, set]);

  return {
    drawingOptions,
    languageOptions,
    drawingValue: option?.value,
    modelName,
    modelLabel: chosen ? modelTextName(chosen) : NO_MODEL_LABEL,
    languageModel,
    setLanguageModel,
    languageName,
    capabilities,
  };
}
