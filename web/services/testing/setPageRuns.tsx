// A set page (poster, inspiration, super detail, ...) on the fake host and service with the shell's result saver
// and a fast poller: the page tests of set runs shown again after an F5 share this stage. A test
// file keeps its own vi.mock lines (api client, gallery slot, host kit) above its imports.
import type { ComponentType } from 'react';
import { afterEach, beforeEach, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi } from './fakeApi';
import { answerReadsHere, createFakeHost, type FakeHost } from './fakeHost';
import type { FakeTaskService } from './fakeTaskService';
import { installFakeHost } from './fakeHostKit';
import { encodePng, solidImage } from './pngFixture';
import { installObjectUrls } from './objectUrl';
import { useStore } from '../../shell/store';
import { pageReset } from '../../shell/pageMemory';
import { __resetProjectFolderStateForTests } from '../files/ProjectFolderService';
import { runPollCycle } from '../tasks/TaskPoller';
import { startResultSaver } from '../saving';
import { __resetResultSaverForTests } from '../saving/resultSaver';

export interface SetPageStage {
  Page: ComponentType;
  route: string;
  /** The shop, and the set's folder and gallery category under it. */
  root: string;
  shopName: string;
  dir: string;
  category: string;
  /** The page's stored parameters and inputs (photos, analysis), as the session holds them. */
  params: { key: string; value: unknown };
  inputs: { key: string; value: unknown };
  /** The one drawing model's price per picture, and the task type the page submits (none configured when absent). */
  baseCost: number;
  taskType?: { task_id: string; task_name: string };
  /** Empties the page's own module state (its store, its followed tasks) before each test. */
  reset?: () => void;
}

/** Registers the stage's beforeEach and afterEach; answers what the tests read from it. */
export function setPageStage(stage: SetPageStage) {
  let host: FakeHost;
  let poller: ReturnType<typeof setInterval>;
  const { root, dir, category } = stage;

  beforeEach(() => {
    installObjectUrls();
    host = createFakeHost();
    installFakeHost(host);
    answerReadsHere(host);
    __resetProjectFolderStateForTests();
    stage.reset?.();
    sessionStorage.clear();
    localStorage.clear();
    fakeApi.calls.length = 0;
    const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: stage.baseCost }];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    sessionStorage.setItem(stage.params.key, JSON.stringify(stage.params.value));
    sessionStorage.setItem(stage.inputs.key, JSON.stringify(stage.inputs.value));
    useStore.setState({
      runningTasks: [],
      currentProject: { rootPath: root, name: stage.shopName },
      modelConfigs: models,
      selectedDrawingModel: '11',
      pointsBalance: 10000,
      taskTypeConfigs: stage.taskType ? [{ id: 4, ...stage.taskType, primary_model_type: 'drawing', level_multiplier: 1 }] : [],
    } as never);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    __resetResultSaverForTests();
    startResultSaver();
    // The shell's poller, faster: it brings finished tasks into the store for the saver and the page.
    poller = setInterval(() => void runPollCycle(), 50);
  });
  afterEach(() => {
    clearInterval(poller);
    __resetResultSaverForTests();
    cleanup();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  const cards = () => [...document.querySelectorAll('[data-testid="set-card"]')];
  return {
    host: () => host,
    /** A 2×2 picture of one shade, as the service answers it (base64). */
    picture: (shade: number) => Buffer.from(encodePng(solidImage(2, 2, [shade, 40, 40, 255]))).toString('base64'),
    pngs: () => host.names(root, category).filter((n) => n.endsWith('.png')),
    pngSaves: () => host.calls.filter((c) => c.command === 'save_file' && String((c.args as { req: { file_name: string } }).req.file_name).endsWith('.png')),
    /** The set file of the folder, read as JSON (null while there is none). */
    manifest: () => {
      const name = host.names(root, category).find((n) => n.startsWith('_set_'));
      return name ? JSON.parse(new TextDecoder().decode(host.files.get(`${root}/${dir}/${name}`)!)) : null;
    },
    cards,
    cardStatuses: () => cards().map((c) => c.getAttribute('data-status')),
    shownPictures: () => cards().filter((c) => c.getAttribute('data-status') === 'success' && c.querySelector('img')).length,
    mount: (at = stage.route) =>
      render(
        <MemoryRouter initialEntries={[at]}>
          <AntApp>
            <stage.Page />
          </AntApp>
        </MemoryRouter>,
      ),
    /** What an F5 leaves: the task store and the shop; the shell's start clears every page's memory. */
    f5: (service: FakeTaskService) => {
      service.reload();
      cleanup();
      __resetResultSaverForTests();
      startResultSaver();
      pageReset();
    },
  };
}
