// What a set run starts with once its submissions are answered: one result slot and one manifest
// entry per planned position, queued when the service took the task, failed when it refused it.
import type { SetSlot } from '../../../services/gallery/setManifest';
import type { LayoutPlan } from './setLayoutPlan';
import type { ResultSlot } from './types';

export interface PlannedPosition {
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  prompt: string;
  layout?: LayoutPlan;
}

/** Task ids of the accepted submissions, by the index of their position in the plan. */
export type AcceptedTaskIds = Map<number, number | string>;

export function submittedSlots(planned: PlannedPosition[], taskIds: AcceptedTaskIds): (ResultSlot & { layout?: LayoutPlan })[] {
  return planned.map((p, i) => ({
    positionId: p.positionId,
    positionLabel: p.positionLabel,
    taskId: taskIds.get(i) ?? '',
    status: taskIds.has(i) ? 'queued' : 'failed',
    error: taskIds.has(i) ? undefined : '提交失败',
    versions: [],
    currentVersion: 0,
    prompt: p.prompt,
    layout: p.layout,
  }));
}

export function initialSetEntries(planned: PlannedPosition[], title: string, taskIds: AcceptedTaskIds): SetSlot[] {
  return planned.map((p, i) => ({
    positionId: p.positionId,
    positionLabel: p.positionLabel,
    fileName: '',
    prompt: p.prompt,
    layout: p.layout as unknown as Record<string, unknown>,
    imageSeq: p.imageSeq,
    setTitle: title,
    taskId: taskIds.has(i) ? String(taskIds.get(i)) : '',
    status: taskIds.has(i) ? 'queued' : 'failed',
    ...(taskIds.has(i) ? {} : { error: '提交失败' }),
  }));
}
