// Bundled by the task-engine end-to-end test and loaded into a blank page of the stand-in's
// origin: the real engine modules (store, submission, channel, poller, file service) without
// any page of the app around them, so the test drives them directly.
import { message } from 'antd';
import { useStore } from '../shell/store';
import { saveHandle } from '../services/files/handleStore';
import { ProjectFolderService } from '../services/files/ProjectFolderService';
import { readPngMetadata } from '../services/files/pngMetadata';
import { pollTask } from '../services/tasks/pollTask';
import { savedEventually, startResultSaver } from '../services/saving';
import { submitTask } from '../services/tasks/submitTask';
import { startTaskPoller, stopTaskPoller } from '../services/tasks/TaskPoller';

const SHOP_FOLDER = 'shop-e2e';
let stopSaver: (() => void) | null = null;

async function shopHandle(): Promise<FileSystemDirectoryHandle> {
  const opfs = await navigator.storage.getDirectory();
  return opfs.getDirectoryHandle(SHOP_FOLDER, { create: true });
}

async function walk(dir: FileSystemDirectoryHandle, path: string[]): Promise<FileSystemDirectoryHandle | null> {
  let h = dir;
  for (const seg of path) {
    try {
      h = await h.getDirectoryHandle(seg);
    } catch {
      return null;
    }
  }
  return h;
}

const api = {
  /** Shop folder in the origin's private file system, stored as the granted folder. */
  async setup(points: unknown, models: unknown[]) {
    const handle = await shopHandle();
    await saveHandle('default', handle);
    const store = useStore.getState();
    store.setModelConfigs(models as never);
    store.setPointsDetail(points as never);
    useStore.setState({ currentProject: { id: 'e2e', name: '测试店铺', rootPath: SHOP_FOLDER } });
    const seen: string[] = ((window as unknown as { __toasts: string[] }).__toasts = []);
    const record = (t: unknown) => seen.push(typeof t === 'string' ? t : String((t as { content?: unknown })?.content ?? ''));
    store.setMessageApi({
      open: (o: Parameters<typeof message.open>[0]) => (record(o), message.open(o)),
      warning: (t: string) => (record(t), message.warning(t)),
      success: (t: string) => (record(t), message.success(t)),
      error: (t: string) => (record(t), message.error(t)),
      info: (t: string) => (record(t), message.info(t)),
    } as never);
    startTaskPoller();
    stopSaver = startResultSaver();
    return true;
  },
  stop() {
    stopTaskPoller();
    stopSaver?.();
  },
  /** Submits as a drawing page does: the result saver writes it into the drawing gallery with its PNG text. */
  async submit(sub: Record<string, unknown>) {
    const savePlan = { kind: 'picture', root: SHOP_FOLDER, name: { route: `/${String(sub.taskType)}` }, metadata: { prompt: String(sub.prompt), model: String(sub.model ?? ''), taskType: String(sub.taskType) } };
    try {
      return { ok: true, result: await submitTask({ ...sub, savePlan } as never) };
    } catch (e) {
      return { ok: false, error: e instanceof Error ? e.message : String(e), tempId: (e as { __qzpTempId?: string }).__qzpTempId };
    }
  },
  /** Page road: submit with the save plan; the poller and channel end the task, the result saver writes it with prompt and model. */
  async submitWaitAndSave(sub: Record<string, unknown>, model: string) {
    const savePlan = { kind: 'picture', root: SHOP_FOLDER, name: { route: '/all-power-drawing' }, metadata: { prompt: String(sub.prompt), model } };
    const r = await submitTask({ ...sub, savePlan } as never);
    const { paths } = await savedEventually(r.taskId);
    return { ok: true, taskId: r.taskId, paths };
  },
  waitFor: pollTask,
  tasks: () => useStore.getState().runningTasks,
  /** Files of a shop folder with their metadata and whether the browser decodes them. */
  async files(folder: string) {
    const dir = await walk(await shopHandle(), folder.split('/'));
    if (!dir) return [];
    const out: Array<{ name: string; size: number; meta: Record<string, string>; decoded: boolean; width: number; height: number }> = [];
    for await (const [name, h] of (dir as unknown as { entries(): AsyncIterable<[string, FileSystemHandle]> }).entries()) {
      if (h.kind !== 'file') continue;
      const file = await (h as FileSystemFileHandle).getFile();
      const bytes = new Uint8Array(await file.arrayBuffer());
      let decoded = false;
      let width = 0;
      let height = 0;
      try {
        const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        decoded = true;
        width = bmp.width;
        height = bmp.height;
      } catch {
        decoded = false;
      }
      out.push({ name, size: bytes.length, meta: readPngMetadata(bytes), decoded, width, height });
    }
    return out;
  },
  toastsSeen: () => (window as unknown as { __toasts: string[] }).__toasts,
  listShop: () => ProjectFolderService.listGalleryFiles(SHOP_FOLDER),
};

(window as unknown as { taskEngine: typeof api }).taskEngine = api;
