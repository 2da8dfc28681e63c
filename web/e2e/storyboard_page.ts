// Bundled by the storyboard end-to-end test and loaded into a blank page of the stand-in's
// origin: the studio's storyboard handlers on a memory port, with the real task engine, shop
// file service and cost estimates around them, so the test drives analysis, review and
// rewrite directly and reads what landed in the shop.
import { useStore } from '../shell/store';
import { loadTaskTypesAndModels, type InitStoreApi } from '../shell/systemInit';
import { saveHandle } from '../services/files/handleStore';
import { taskConfigLlmModelId, taskConfigTaskId } from '../services/cloud/taskTypes';
import { createMemoryPort, type MemoryPort } from '../pages/video/studio/port';
import { analyzeClone, analyzeProduct, measureReferenceVideo } from '../pages/video/studio/analyze';
import { oneClickOptimize, reviewShotDirections } from '../pages/video/studio/review';
import { checkDirectionContract, checkFrameContracts } from '../pages/video/studio/checks';
import { cloneAnalysisEstimate, productAnalysisEstimate, reviewEstimate } from '../pages/video/studio/estimates';
import { ReviewResultModal } from '../pages/video/studio/ReviewResultModal';
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';

const SHOP_FOLDER = 'shop-studio';
const SHOP_NAME = '测试店铺';
let port: MemoryPort;

async function shopHandle(): Promise<FileSystemDirectoryHandle> {
  const opfs = await navigator.storage.getDirectory();
  return opfs.getDirectoryHandle(SHOP_FOLDER, { create: true });
}

async function folder(path: string[]): Promise<FileSystemDirectoryHandle | null> {
  let h = await shopHandle();
  for (const seg of path) {
    try {
      h = await h.getDirectoryHandle(seg);
    } catch {
      return null;
    }
  }
  return h;
}

function llmOf(taskId: string): string {
  const cfg = useStore.getState().taskTypeConfigs.find((c) => taskConfigTaskId(c) === taskId);
  const id = taskConfigLlmModelId(cfg);
  return id === null || id === undefined ? '' : String(id);
}

/** The storyboard as the test reads it. */
function summary() {
  const s = port.get();
  return {
    shots: s.cloneShots.map((x) => ({
      id: x.id,
      duration: x.duration,
      motionPrompt: x.motionPrompt,
      status: x.status,
      previewLocalPath: x.previewLocalPath ?? null,
      groupId: x.videoSetGroupId ?? null,
    })),
    warnings: s.storyboardWarnings,
    toasts: port.toasts.map((t) => `${t.kind}:${t.text}`),
    activeSetId: s.activeSetId,
    review: s.shotDirectionReviewResult,
  };
}

const api = {
  async setup(points: unknown) {
    await saveHandle('default', await shopHandle());
    const store = useStore.getState();
    store.setPointsDetail(points as never);
    useStore.setState({ currentProject: { id: 'studio', name: SHOP_NAME, rootPath: SHOP_FOLDER } });
    await loadTaskTypesAndModels(() => useStore.getState() as unknown as InitStoreApi);
    port = createMemoryPort(
      { selectedImageAnalysisModel: llmOf('image_analysis'), selectedVideoAnalysisModel: llmOf('video_clone_analysis') },
      { rootPath: SHOP_FOLDER, name: SHOP_NAME },
    );
    return { imageModel: port.get().selectedImageAnalysisModel, videoModel: port.get().selectedVideoAnalysisModel };
  },

  /** "生成分镜" for one direction; answers the estimate shown before the click with the outcome. */
  async analyze(direction: string, totalDuration: string, productImages: string[], hint = '') {
    port.set({ mode: 'reference_image_video', enabledDirections: [direction], totalDuration, productImages, refImages: [], supplementalHint: hint });
    const estimate = productAnalysisEstimate(port.get()).total;
    port.toasts.length = 0;
    await analyzeProduct(port);
    return { estimate, ...summary() };
  },

  /** Every check the page runs on a storyboard, against what the analysis left. */
  recheck(direction: string) {
    const s = port.get();
    const d = s.directions.find((x) => x.id === direction)!;
    return {
      contract: checkDirectionContract(d, s.cloneShots).map((w) => w.code),
      frames: checkFrameContracts(s.cloneShots).map((f) => f.code),
    };
  },

  async clone(video: string, productImages: string[]) {
    port.set({ mode: 'video_clone', productImages, referenceVideos: [video], referenceVideoDurations: {} });
    const measured = await measureReferenceVideo(port, video);
    const estimate = cloneAnalysisEstimate(port.get()).total;
    port.toasts.length = 0;
    await analyzeClone(port);
    return { measured, estimate, ...summary() };
  },

  /** Keeps only the shots of one direction, as a fresh product-mode storyboard would. */
  keepDirection(direction: string) {
    port.set((s) => ({
      mode: 'reference_image_video',
      enabledDirections: [direction],
      cloneDirections: [],
      cloneShots: s.cloneShots.filter((x) => x.id.startsWith(`${direction}-`)),
    }));
  },

  /** Marks every shot as having a keyframe, so the rewrite shows what it keeps and drops. */
  giveKeyframes() {
    port.set((s) => ({ cloneShots: s.cloneShots.map((x, i) => ({ ...x, previewLocalPath: `key-${i}.png`, status: 'storyboard_done' as const })) }));
  },

  state: () => summary(),

  /** Opens the review dialog on the last review; answers its title once shown. */
  async showReview() {
    const host = document.body.appendChild(document.createElement('div'));
    const root = createRoot(host);
    const close = () => root.unmount();
    root.render(createElement(ReviewResultModal, { open: true, result: port.get().shotDirectionReviewResult, onClose: close }));
    for (let i = 0; i < 50 && !document.querySelector('.ant-modal-title'); i++) await new Promise((r) => setTimeout(r, 100));
    return document.querySelector('.ant-modal-title')?.textContent ?? '';
  },

  async review() {
    const estimate = reviewEstimate(port.get()).total;
    port.toasts.length = 0;
    await reviewShotDirections(port);
    return { estimate, ...summary() };
  },

  async optimise() {
    const estimate = reviewEstimate(port.get()).total;
    port.toasts.length = 0;
    await oneClickOptimize(port);
    return { estimate, ...summary() };
  },

  /** Names and JSON texts of a shop folder ("功能图/MASS-半成品"). */
  async files(path: string) {
    const dir = await folder(path.split('/'));
    if (!dir) return [];
    const out: Array<{ name: string; text: string | null }> = [];
    for await (const [name, h] of (dir as unknown as { entries(): AsyncIterable<[string, FileSystemHandle]> }).entries()) {
      if (h.kind !== 'file') continue;
      const file = await (h as FileSystemFileHandle).getFile();
      out.push({ name, text: name.endsWith('.json') ? await file.text() : null });
    }
    return out.sort((a, b) => a.name.localeCompare(b.name));
  },
};

(window as unknown as { storyboard: typeof api }).storyboard = api;
