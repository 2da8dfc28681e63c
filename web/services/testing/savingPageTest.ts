// A page test whose results the result saver writes: the start of pageTest with the shop open,
// the service's models cached, the console quiet and the saver running as the shell runs it,
// and the steps these tests share. The test file still mocks the kit and the client (see
// pageTest) before it imports this.
import { act, cleanup } from '@testing-library/react';
import { vi } from 'vitest';
import { readPngMetadata } from '../files/pngMetadata';
import { __resetResultSaverForTests, savesSettled, startResultSaver } from '../saving/resultSaver';
import { runPollCycle } from '../tasks/TaskPoller';
import { useStore } from '../../shell/store';
import type { FakeHost } from './fakeHost';
import { endPageTest, startPageTest } from './pageTest';

export const SHOP_ROOT = '/shops/s1';
/** The host's answer to a write into a folder the seller may not write. */
export const PERMISSION_DENIED = '保存文件失败: Permission denied (os error 13)';

export interface SavingPageOptions {
  /** The open shop; by default 小店 at SHOP_ROOT. */
  project?: { id?: string; rootPath: string; name: string };
  /** The service's models: cached as the shell caches them and in the store. */
  models?: unknown[];
  /** More of the store's state (the points balance, say). */
  state?: Record<string, unknown>;
}

/** Starts the test: a fresh fake host, the shop open, no running tasks and the saver started. */
export function startSavingPageTest({ project = { id: 's', rootPath: SHOP_ROOT, name: '小店' }, models, state }: SavingPageOptions = {}): {
  host: FakeHost;
  stopSaver: () => void;
} {
  const host = startPageTest();
  if (models) localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], currentProject: project, ...(models ? { modelConfigs: models } : {}), ...state } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  return { host, stopSaver: startResultSaver() };
}

/** Ends the test, e.g. `afterEach(endSavingPageTest)`: the page unmounted, the saver gone, spies restored. */
export async function endSavingPageTest(): Promise<void> {
  cleanup();
  __resetResultSaverForTests();
  await endPageTest();
}

/** A reload (F5) of the shell: the page is gone and the saver starts anew. */
export function reloadShell(): void {
  cleanup();
  __resetResultSaverForTests();
  startResultSaver();
}

/** One round of the shell's poller, then every save it started has ended. */
export const pollCycle = () =>
  act(async () => {
    await runPollCycle();
    await savesSettled();
  });

/** Runs a step (a click on a retry, say), then every save it started has ended. */
export const untilSaved = (step: () => void) =>
  act(async () => {
    step();
    await savesSettled();
  });

/** Every write into the shop fails as the host refuses it, until the test deletes the override. */
export function refuseWrites(host: FakeHost, reason = PERMISSION_DENIED): void {
  host.overrides.save_file = () => {
    throw reason;
  };
}

/** The PNG files in one of the shop's folders. */
export const pngsIn = (host: FakeHost, root: string, category: string) => host.names(root, category).filter((n) => n.endsWith('.png'));

/** The text a saved PNG carries. */
export function pngTextOf(host: FakeHost, root: string, category: string, name: string): Record<string, string> {
  const bytes = host.read(root, category, name);
  if (!bytes) throw new Error(`no file ${name} in ${category}`);
  return readPngMetadata(bytes);
}
