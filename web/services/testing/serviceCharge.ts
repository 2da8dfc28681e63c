// What the stand-in charges for a submit body, read as its submit checks read it: the billed type
// (`billing_task_id`, else `taskType`; `creative` for a prompt rewrite), the model (`model_id`,
// else the model named by `model`), the size (`width` and `height`,
// else a "WxH" `size`, else 1024) and the resolution word (`resolution`, else `imageSize`), priced
// by the shared rule. A page's label is right when it equals this for every body its click posts.
import { calculateTaskCost } from '../tasks/costEstimator';
import { useStore } from '../../shell/store';

type Body = Record<string, unknown>;

const positive = (v: unknown) => (typeof v === 'number' && v > 0 ? v : undefined);

export function chargeOfBody(body: Body, state = useStore.getState()): number {
  const type = String(body.billing_task_id || body.taskType || 'creative');
  let width = positive(body.width);
  let height = positive(body.height);
  if (!(width && height)) {
    const m = /^(\d+)x(\d+)$/.exec(String(body.size ?? ''));
    [width, height] = m ? [Number(m[1]), Number(m[2])] : [1024, 1024];
  }
  const resolution = typeof body.resolution === 'string' ? body.resolution : typeof body.imageSize === 'string' ? body.imageSize : undefined;
  const config = state.taskTypeConfigs.find((c) => c.task_id === type);
  const language = config?.primary_model_type === 'language' || config?.primary_model_type === 'llm';
  const named = typeof body.model === 'string' ? state.modelConfigs.find((m) => m.model_name === body.model)?.id : undefined;
  const model = typeof body.model_id === 'number' ? body.model_id : named;
  const cost = calculateTaskCost(type, { ...(language ? { llmModelIdOverride: model } : { drawingModelId: model }), width, height, resolution, count: 1 }, state);
  if (cost.error) throw new Error(`the body cannot be charged: ${cost.error}`);
  return cost.total;
}
