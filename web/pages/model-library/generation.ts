// The model library's run: one item per age group and count, submitted together, each with the
// plan the result saver saves its picture by (the chosen attributes as its PNG text).
import { attributeLabel } from '../../presets/modelAttributes';
import { submitDrawing } from '../../services/tasks/drawingSubmit';
import { downloadForDisplay } from '../../services/files/downloadFile';
import type { PicturePlan } from '../../services/saving';
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { MAX_MODEL_PICTURES, buildModelPrompt, modelNegative, type ModelSettings } from './modelPrompt';

export const MODEL_PAGE = 'model-system';
export const MODEL_ROUTE = '/ecommerce/model-library';
export const MODEL_DIR = 'shengcheng-mote';

export interface ModelItem {
  id: string;
  ageKey: string;
  ageLabel: string;
  prompt: string;
  status: 'queued' | 'running' | 'success' | 'failed';
  taskId?: RunningTaskId;
  imageUrl?: string;
  localPath?: string;
  savedAt?: string;
  error?: string;
}

export const pictureCount = (s: Pick<ModelSettings, 'selectedAges' | 'perAgeCount'>) => s.selectedAges.length * s.perAgeCount;

/** Why a run cannot start, or ''. */
export function generateRefusal(s: ModelSettings, drawingModel: string, references: number): string {
  if (s.selectedAges.length === 0) return '请至少选择一个年龄段';
  if (pictureCount(s) > MAX_MODEL_PICTURES) return '单次最多生成 12 张，请减少年龄段或数量';
  if (!drawingModel) return '请先选择绘图模型';
  if (s.referenceMode === 'identity' && references === 0) return '形象保持模式需要先上传模特参考图';
  return '';
}

const rand4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

export function planItems(s: ModelSettings, references: number, now = Date.now()): ModelItem[] {
  return s.selectedAges.flatMap((age) =>
    Array.from({ length: s.perAgeCount }, (_, i) => ({
      id: `${age}-${now}-${i + 1}-${rand4()}`,
      ageKey: age,
      ageLabel: attributeLabel('age', age) + (s.perAgeCount > 1 ? `-${i + 1}` : ''),
      prompt: buildModelPrompt(s, age, references),
      status: 'queued' as const,
    })),
  );
}

export const referenceAssets = (references: string[]) => references.map((url, i) => ({ id: `model-ref-${i}`, url, name: `参考图${i + 1}`, type: 'style' }));

/** The plan of an item's picture: into the model folder of the shop open at the click, with its attributes. */
export function modelPlan(metadata: Record<string, string>): PicturePlan {
  const project = useStore.getState().currentProject;
  return { kind: 'picture', root: project?.rootPath ?? '', name: { subDir: MODEL_DIR, route: MODEL_ROUTE, storeName: String(project?.name ?? '') }, metadata };
}

/**
 * Submits one item; answers its task id (rejects with the service's refusal). The task carries
 * the plan its result is saved by, also when its row has left the page.
 */
export async function submitModelItem(
  prompt: string,
  s: ModelSettings,
  drawing: { modelId: string; resolution: string },
  references: string[],
  metadata: Record<string, string>,
): Promise<RunningTaskId> {
  const [id] = await submitDrawing(
    prompt,
    {
      modelId: drawing.modelId,
      sizeValue: { ratio: s.aspectRatio, resolution: drawing.resolution },
      assets: referenceAssets(references),
      negativePrompt: modelNegative(s.referenceMode),
      taskType: 'model_library',
      page: MODEL_PAGE,
      savePlan: modelPlan(metadata),
    },
    1,
  );
  if (id === undefined || id === null || id === '') throw new Error('任务提交失败，未返回任务ID');
  const store = useStore.getState();
  if (store.runningTasks.some((t) => t.id === id)) store.updateRunningTask(id, { taskNo: `MODEL-${id}` });
  return id;
}

/** The image of a finished task: its first URL, else a PNG data URL of its inline data. */
export function modelResultImage(task: Pick<RunningTask, 'resultData'>): string {
  const url = task.resultData?.imageUrls?.[0];
  if (url) return url;
  const inline = task.resultData?.base64Data?.[0];
  return typeof inline === 'string' && inline ? 'data:image/png;base64,' + inline.replace(/^data:[^,]*,/, '') : '';
}

export function modelMetadata(item: ModelItem, s: ModelSettings, model: string, references: number, resolution: string): Record<string, string> {
  return {
    taskType: 'model_library',
    prompt: item.prompt,
    negative_prompt: modelNegative(s.referenceMode),
    model,
    aspect_ratio: s.aspectRatio,
    size: resolution,
    resolution,
    ref_images: String(references),
    created_at: new Date().toISOString(),
    ageKey: item.ageKey,
    ageLabel: item.ageLabel,
    gender: attributeLabel('gender', s.gender),
    market: attributeLabel('market', s.market),
    region: attributeLabel('region', s.region),
    skin: attributeLabel('skin', s.skin),
    body: attributeLabel('body', s.body),
    pose: attributeLabel('pose', s.pose),
    photographyStyle: attributeLabel('photographyStyle', s.photographyStyle),
    lighting: attributeLabel('lighting', s.lighting),
    lens: attributeLabel('lens', s.lens),
    depth: attributeLabel('depth', s.depth),
    referenceMode: attributeLabel('referenceMode', s.referenceMode),
  };
}

/** The address to show a result by: its bytes as an object address where they can be had. */
export async function modelResultShown(image: string): Promise<string> {
  if (!/^https?:/i.test(image)) return image;
  try {
    return (await downloadForDisplay(image)).displayUrl;
  } catch (e) {
    console.warn('[模特系统] 结果图预下载失败，回退原始URL:', e);
    return image;
  }
}
