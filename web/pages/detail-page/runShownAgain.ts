// The run the page shows again when it opens anew (after a window reload, or a mount whose
// session lost it): every screen of its set as the task store and the result saver have it, and
// the inputs the run was submitted with (parameters, product photos, brand image) as its save
// plans recorded them at the click, so the grid shows the run and the button prices the run's
// screens, model and size. The page's waiters then take back the screens still open.
import { useStore } from '../../shell/store';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { lastSegment } from '../../services/gallery/shopFiles';
import { recordedPosition, type SetMemberPlan } from '../../services/saving';
import { openRunOf } from '../../services/tasks/pageTasks';
import type { ResultSlot, SlotVersion } from '../../kits/generation/sets';
import { screenTaskContext } from './screenTasks';
import { PAGE_KEY, inputsOfSetFile, labelOf, paramsOverCurrent, type DetailState } from './state';

/** A screen task's set; '' for a record that is no screen's or whose run a newer one voided. */
const groupOf = (t: RunningTask) => {
  const c = screenTaskContext(t.pageContext);
  return c && !c.voided ? c.groupId : '';
};

const planOf = (t: RunningTask): SetMemberPlan | undefined => (t.savePlan?.kind === 'setMember' ? t.savePlan : undefined);
const promptOf = (t: RunningTask) => planOf(t)?.set.slot.prompt ?? t.prompt;
const isRegeneration = (t: RunningTask) => screenTaskContext(t.pageContext)?.regenerate === true;

function savedVersion(t: RunningTask, path: string): SlotVersion {
  return { url: '', localPath: path, fileName: lastSegment(path), createdAt: new Date(t.completedAt ?? t.submittedAt).toISOString(), prompt: promptOf(t) };
}

/** One screen's slot from its tasks: each saved picture a version, the last task its state. */
function screenSlot(key: string, tasks: RunningTask[]): ResultSlot {
  const p = recordedPosition(tasks, isRegeneration);
  const last = p.saved[p.saved.length - 1]?.task;
  const first = tasks.find((t) => !isRegeneration(t));
  return {
    positionId: key,
    positionLabel: labelOf(key),
    taskId: p.task?.id ?? 0,
    status: p.status,
    error: p.error,
    versions: p.saved.map((v) => savedVersion(v.task, v.path)),
    currentVersion: Math.max(0, p.saved.length - 1),
    prompt: last ? promptOf(last) : first ? promptOf(first) : '',
    ...(p.redrawing ? { regenerating: true } : {}),
  };
}

/**
 * The screens of a run in screen order: the structure its plans recorded, else its tasks' places;
 * a run of regenerations only (of a set loaded earlier) has the screens it redraws.
 */
function screensOf(tasks: RunningTask[]): string[] {
  const order = tasks.map((t) => planOf(t)?.set.positionOrder).find((o) => o && o.length);
  if (order) return [...order];
  const firstPass = tasks.filter((t) => !isRegeneration(t));
  const placed = (firstPass.length ? firstPass : tasks)
    .map((t) => screenTaskContext(t.pageContext)!)
    .sort((a, b) => a.index - b.index)
    .map((c) => c.positionId);
  return [...new Set(placed)];
}

/** Whether the page's tasks of the set are regenerations only: the set's other screens are in its file alone. */
export function onlyRegenerationsOf(groupId: string, tasks: RunningTask[] = useStore.getState().runningTasks): boolean {
  const mine = tasks.filter((t) => t.page === PAGE_KEY && !t.leftPage && groupOf(t) === groupId);
  return mine.length > 0 && mine.every(isRegeneration);
}

const slotsOf = (tasks: RunningTask[]) =>
  screensOf(tasks).map((key) => screenSlot(key, tasks.filter((t) => screenTaskContext(t.pageContext)?.positionId === key)));

/**
 * The state the page opens with once the task store is read. When it shows a set of its own runs,
 * the screens it holds as still drawing take their tasks' state (a task may have ended, been saved
 * and shown while the stored grid was older). When it shows no set and a run of the page is still
 * open or not shown yet, it shows that run, with the inputs of its click. Otherwise `s` stays.
 */
export function withOpenRun(s: DetailState, tasks: RunningTask[] = useStore.getState().runningTasks): DetailState {
  const ofGroup = (gid: string) => tasks.filter((t) => t.page === PAGE_KEY && !t.leftPage && groupOf(t) === gid);
  if (s.taskGroupId) {
    const mine = ofGroup(s.taskGroupId);
    if (mine.length === 0) return s;
    const slots = slotsOf(mine);
    const open = (slot: ResultSlot) => slot.status === 'queued' || slot.status === 'running';
    const tasksNow = s.tasks.length ? s.tasks.map((slot) => (open(slot) ? slots.find((n) => n.positionId === slot.positionId) ?? slot : slot)) : slots;
    return { ...s, tasks: tasksNow };
  }
  const run = openRunOf(PAGE_KEY, groupOf, tasks);
  if (!run) return s;
  const header = run.tasks.map((t) => planOf(t)?.set.header).find(Boolean) ?? {};
  const params = paramsOverCurrent(header.params, String(header.productTitle ?? ''), s.params);
  return { ...s, ...inputsOfSetFile(header, s.params), params, taskGroupId: run.groupId, tasks: slotsOf(run.tasks) };
}
