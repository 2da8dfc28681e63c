// The tasks of a replica/replace page taken up again when the page mounts after a reload (F5)
// or a restart: each carries its set's context, so it is shown and saved into that set once.
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { tasksToRebind } from '../../../services/tasks/pageTasks';
import { acceptGroupId } from '../../../kits/generation/sets';
import type { PromptMode, TransformModeConfig } from '../modes';
import { taskPageOf, versionMode, type TransformTaskContext } from './generationRun';
import { pageNumberOf } from './slots';

export interface ReboundPage {
  positionId: string;
  positionLabel: string;
  groupId: string;
  title: string;
  promptMode: PromptMode;
  taskId: number | string;
  prompt: string;
  /** The submit receipt never arrived: `taskId` is the placeholder, still to be found again. */
  unconfirmed: boolean;
}

const isPlaceholder = (t: RunningTask) => typeof t.id === 'string' && (t.status === 'unconfirmed' || t.status === 'pending');

/** The page's tasks not on screen yet and not followed by a run of this page, with their set. */
export function reboundPages(config: TransformModeConfig, promptText: string, isFollowed: (id: number | string) => boolean, tasks?: RunningTask[]): ReboundPage[] {
  const out: ReboundPage[] = [];
  for (const t of tasksToRebind(taskPageOf(config), tasks)) {
    if (isFollowed(t.id) || (typeof t.id !== 'number' && !isPlaceholder(t))) continue;
    const c = t.pageContext as Partial<TransformTaskContext> | undefined;
    const groupId = c ? acceptGroupId(c.groupId) : null;
    if (!c || !groupId || typeof c.positionId !== 'string') continue;
    out.push({
      positionId: c.positionId,
      positionLabel: typeof c.positionLabel === 'string' && c.positionLabel ? c.positionLabel : `第${pageNumberOf(c.positionId)}页`,
      groupId,
      title: typeof c.setTitle === 'string' && c.setTitle ? c.setTitle : config.setTitle,
      promptMode: versionMode(config, { url: '', createdAt: '', metadata: { promptMode: c.promptMode } }, promptText),
      taskId: t.id,
      prompt: t.prompt ?? '',
      unconfirmed: typeof t.id !== 'number',
    });
  }
  return out;
}
