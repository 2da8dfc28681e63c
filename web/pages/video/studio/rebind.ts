// After a reload the studio's state is gone but its tasks are still in the running-task store:
// every keyframe, clip, narration and music task the studio has not shown yet gets its waiter
// again, so a result that finished meanwhile (or finishes later) is saved into its set once and
// never lost.
import { tasksToRebind } from '../../../services/tasks/pageTasks';
import { follow } from './busy';
import { followAudioAfterReload } from './audio';
import { followClipAfterReload } from './clips';
import { followKeyframeAfterReload, PAGE_KEY } from './keyframes';
import { studioContextOf, type StudioTaskContext, type StudioTaskRole } from './taskResults';
import type { StudioPort } from './port';

const AFTER_RELOAD: Record<StudioTaskRole, (port: StudioPort, taskId: number | string, ctx: StudioTaskContext) => unknown> = {
  keyframe: followKeyframeAfterReload,
  clip: followClipAfterReload,
  narration: followAudioAfterReload,
  music: followAudioAfterReload,
};

export function rebindStudioTasks(port: StudioPort): void {
  for (const task of tasksToRebind(PAGE_KEY)) {
    // A placeholder has no service id yet; it is taken once it has become the service's task.
    if (typeof task.id === 'string' && task.id.startsWith('pending-')) continue;
    const ctx = studioContextOf(task.id);
    if (!ctx || !follow(task.id)) continue;
    void AFTER_RELOAD[ctx.role](port, task.id, ctx);
  }
}
