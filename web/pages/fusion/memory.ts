// The page's inputs and their page memory: the product and background pictures, the parameters
// and the analysis work, each written to session storage as it changes; at start-up the stored
// pictures are shown again, the older page's memory is taken over and the estimate's task type added.
import { App as AntApp } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { consumeNavReload, writePageJson } from '../../shell/pageMemory';
import { keptList } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import {
  DEFAULT_PARAMS,
  QUANTITY_OPTIONS,
  SESSION_KEYS,
  clearStoredPage,
  defaultWork,
  readStoredPage,
  takeOverLegacyMemory,
  withFusionTaskType,
  type FusionParams,
  type FusionSlot,
  type FusionWork,
} from './state';

export type ListUpdate = string[] | ((cur: string[]) => string[]);
type SetWork = (update: FusionWork | ((cur: FusionWork) => FusionWork)) => void;

export interface FusionMemory {
  products: string[];
  backgrounds: string[];
  params: FusionParams;
  work: FusionWork;
  setProducts: (update: ListUpdate) => void;
  setBackgrounds: (update: ListUpdate) => void;
  setParams: (patch: Partial<FusionParams>) => void;
  setWork: SetWork;
  /** Back to an empty page; the storage keys are closed by the page's reset. */
  clear: () => void;
}

function startPage() {
  if (consumeNavReload()) {
    // The slots go; the result saver still saves what their tasks draw.
    useStore.getState().clearProductFusionTasks();
    clearStoredPage();
  }
  return readStoredPage();
}

export function useFusionMemory(): FusionMemory {
  const { message } = AntApp.useApp();
  const initial = useMemo(startPage, []);
  const [products, setProductsState] = useState<string[]>(initial.products);
  const [backgrounds, setBackgroundsState] = useState<string[]>(initial.backgrounds);
  const [params, setParamsState] = useState<FusionParams>(initial.params);
  const [work, setWork] = useState<FusionWork>(initial.work);
  const slots = useStore((s) => s.productFusionState.tasks as FusionSlot[]);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const workRef = useRef(work);
  workRef.current = work;

  // Updates run on the current list: two pictures taken in quick succession both stay.
  const listSetter = (set: typeof setProductsState, key: string) => (update: ListUpdate) =>
    set((cur) => {
      const next = typeof update === 'function' ? update(cur) : update;
      writePageJson(key, keptList(next));
      return next;
    });
  const setProducts = listSetter(setProductsState, SESSION_KEYS.products);
  const setBackgrounds = listSetter(setBackgroundsState, SESSION_KEYS.backgrounds);
  const setParams = (patch: Partial<FusionParams>) =>
    setParamsState((cur) => {
      const next = { ...cur, ...patch };
      writePageJson(SESSION_KEYS.params, next);
      return next;
    });
  const persistWork = useCallback(() => {
    writePageJson(SESSION_KEYS.tasks, { productImages: keptList(products), backgroundImages: keptList(backgrounds), ...workRef.current, mode: params.mode });
  }, [products, backgrounds, params.mode]);
  useEffect(() => {
    const t = setTimeout(persistWork, 2000);
    return () => clearTimeout(t);
  }, [work, persistWork]);
  useEffect(persistWork, [slots]); // eslint-disable-line react-hooks/exhaustive-deps

  useShownListAgain(initial.products, rootPath, setProductsState);
  useShownListAgain(initial.backgrounds, rootPath, setBackgroundsState);
  useEffect(() => {
    const legacy = takeOverLegacyMemory(initial);
    if (legacy) {
      if (legacy.prompt) setWork((w) => ({ ...w, prompt: legacy.prompt! }));
      if (legacy.quantity && QUANTITY_OPTIONS.some((q) => q.value === legacy.quantity)) setParams({ quantity: legacy.quantity });
      message.info(legacy.notice);
    }
    const list = withFusionTaskType(useStore.getState().taskTypeConfigs);
    if (list) {
      useStore.getState().setTaskTypeConfigs(list);
      console.log('[融入背景] 已注入缺失的任务类型到 store');
    }
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const clear = () => {
    setProductsState([]);
    setBackgroundsState([]);
    setParamsState(DEFAULT_PARAMS);
    setWork(defaultWork());
  };

  return { products, backgrounds, params, work, setProducts, setBackgrounds, setParams, setWork, clear };
}
