// After a reload the studio's state is gone but its tasks are still in the running-task store:
// every keyframe and clip task the studio has not shown yet gets its waiter again, so a result
// that finished meanwhile (or finishes later) is saved into its set once and never lost.
import { tasksToRebind } from '../../../services/tasks/pageTasks';
import { follow } from './busy';
import { followClipAfterReload } from './clips';
import { followKeyframeAfterReload, PAGE_KEY } from './keyframes';
import { studioContextOf } from './taskResults';
import type { StudioPort } from './port';

export function rebindStudioTasks(port: StudioPort): void {
  for (const task of tasksToRebind(PAGE_KEY)) {
    // A placeholder has no service id yet; it is taken once it has become the service's task.
    if (typeof task.id === 'string' && task.id.startsWith('pending-')) continue;
    const ctx = studioContextOf(task.id);
    if (!ctx || !follow(task.id)) continue;
    if (ctx.role === 'keyframe') void followKeyframeAfterReload(port, task.id, ctx);
    else followClipAfterReload(port, task.id, ctx);
  }
}
