// What every set page (poster, inspiration) starts from: the shop, its stored state, what it
// shows around the slots, the two models and the sizes the drawing model offers, the prompt box,
// the three one-run buttons, the last error, and the image lists' intake.
import { useMemo, useState } from 'react';
import { useStore } from '../../../shell/store';
import { useShownListAgain } from '../../../services/files/useShownAgain';
import { useModelSizeOptions } from '../ModelSizeOptions';
import { useOneRun } from '../useOneRun';
import { setImageIntake, type SetImageLists } from './imageIntake';
import type { SetPageFolder } from './setRun';
import type { LayoutSlot, SetPageStore, SetParams, SetSession } from './setState';
import { useSetModels, type SetModelOptions } from './useSetModels';
import { useSetPromptBox, type SetPromptBoxRules } from './useSetPromptBox';
import { useSetSession } from './useSetSession';
import { useSetFileScreens } from './useSetFileScreens';
import { useSetView } from './useSetView';

export interface SetPageSetup<B, P extends SetParams, S extends SetSession<B, T>, T extends LayoutSlot> {
  store: SetPageStore<P, S, T>;
  folder: SetPageFolder;
  /** The folders whose sets the history lists. */
  historyFolders: string[];
  stagingKey: string;
  maxImages: number;
  pollPage: string;
  promptBox: SetPromptBoxRules<B, P>;
  models?: SetModelOptions;
  /** Files dropped onto a full image list stop with a warning. */
  warnWhenFull?: boolean;
}

export function useSetPage<B, P extends SetParams, S extends SetSession<B, T>, T extends LayoutSlot>(setup: SetPageSetup<B, P, S, T>) {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const state = useSetSession(setup.store);
  // The image lists come back by the staged files' paths: their pictures are read again.
  const patchList = (key: keyof SetImageLists) => (update: (cur: string[]) => string[]) => state.patchSession((s) => ({ [key]: update(s[key]) }) as Partial<S>);
  useShownListAgain(state.session.productImages, rootPath, patchList('productImages'));
  useShownListAgain(state.session.styleImages, rootPath, patchList('styleImages'));
  useSetFileScreens({ rootPath, folder: setup.folder.dir, pollPage: setup.pollPage, state: { ...state, patchSession: (patch) => state.patchSession(patch as Partial<S>) } });
  const view = useSetView<T>(rootPath, setup.folder.dir, setup.historyFolders, state.session.tasks);
  const models = useSetModels(setup.models);
  const box = useSetPromptBox<B, P, S>(state, setup.promptBox);
  const sizeOptions = useModelSizeOptions(models.drawingModel);
  const resolution = sizeOptions.forcedResolution ?? state.params.resolution;
  /** The parameters a run sends: the size a model forces replaces the chosen one. */
  const runParams = useMemo(() => ({ ...state.params, resolution }), [state.params, resolution]);
  const runs = {
    analyse: useOneRun(setup.pollPage, 'analyse'),
    generate: useOneRun(setup.pollPage, 'generate'),
    regenerate: useOneRun(setup.pollPage, 'regenerate'),
  };
  const [lastError, setLastError] = useState('');
  const intake = setImageIntake({
    root: rootPath,
    stagingKey: setup.stagingKey,
    current: () => state.sessionRef.current,
    patch: state.patchSession,
    max: setup.maxImages,
    warnWhenFull: setup.warnWhenFull,
  });
  /** Starts the page over: older runs no longer show, the box and the session are empty. */
  const startOver = () => {
    view.run.current++;
    box.cancel();
    state.patchSession(setup.store.emptySession());
    box.setPromptText('');
    view.resetUrls();
  };
  return {
    folder: setup.folder,
    rootPath,
    storeName,
    state,
    view,
    models,
    box,
    sizeOptions,
    resolution,
    runParams,
    /** The run parameters as they are now, for a handler that runs after a change. */
    runParamsNow: () => ({ ...state.paramsRef.current, resolution }),
    runs,
    lastError,
    setLastError,
    intake,
    startOver,
  };
}

export type SetPage<B, P extends SetParams, S extends SetSession<B, T>, T extends LayoutSlot> = ReturnType<typeof useSetPage<B, P, S, T>>;
