// The run a set page shows again when it opens anew (after a window reload, or a mount whose
// session lost it): every position of its set as the task store and the result saver have it,
// the choices the run was submitted with (ticks, preset, ratio, size, platform, font, language,
// style mode and the page's own) as its save plans recorded them at the click, and the photos and
// analysis its tasks recorded, so the grid shows the run and the button prices the run's positions
// and can be pressed again. The page's task follow then takes back what is open.
import { useStore } from '../../../shell/store';
import type { RunningTask } from '../../../services/cloud/taskTypes';
import type { SetManifestBase } from '../../../services/gallery/setManifest';
import { lastSegment } from '../../../services/gallery/shopFiles';
import { recordedPosition, type SetMemberPlan } from '../../../services/saving';
import { openRunOf } from '../../../services/tasks/pageTasks';
import { isValidGroupId } from './groupId';
import type { SetRunInputs, SetTaskContext } from './setRun';
import type { LayoutSlot, SetSession } from './setState';

/** How a page's runs are found again and what of them it takes back. */
export interface RunShownAgainRules<P> {
  /** The page its tasks are recorded under. */
  pollPage: string;
  /** A position's label when none of its tasks records one. */
  labelOf: (key: string, header: SetManifestBase) => string;
  /** The page's parameters from a stored record. */
  readParams: (raw: unknown) => P;
  /** The set header's fields the page's parameters take back; by default the common ones. */
  recordedParams?: readonly string[];
}

/** The parameters every set page records in its set header. */
export const SET_RECORDED_PARAMS = ['aspectRatio', 'resolution', 'platform', 'fontStrategy', 'outputLanguage', 'styleImageMode', 'enabledStructures', 'structurePresetId'] as const;

const contextOf = (t: RunningTask): SetTaskContext | null => {
  const c = t.pageContext as Partial<SetTaskContext> | undefined;
  return c && isValidGroupId(c.groupId) && typeof c.positionId === 'string' && c.positionId ? (c as SetTaskContext) : null;
};
const groupOf = (t: RunningTask) => contextOf(t)?.groupId ?? '';
const isRegeneration = (t: RunningTask) => contextOf(t)?.regenerate === true;
const planOf = (t: RunningTask): SetMemberPlan | undefined => (t.savePlan?.kind === 'setMember' ? t.savePlan : undefined);
const headerOf = (tasks: RunningTask[]): SetManifestBase => tasks.map((t) => planOf(t)?.set.header).find(Boolean) ?? {};
const storeTasks = () => useStore.getState().runningTasks;

/** One position's slot from its tasks: each saved picture a version, the last task its state. */
function positionSlot(key: string, label: string, tasks: RunningTask[]): LayoutSlot {
  const p = recordedPosition(tasks, isRegeneration);
  const ctx = (p.saved[p.saved.length - 1]?.task ?? tasks.find((t) => !isRegeneration(t)) ?? p.task) as RunningTask | undefined;
  const c = ctx ? contextOf(ctx) : null;
  return {
    positionId: key,
    positionLabel: c?.positionLabel ?? label,
    taskId: p.task?.id ?? '',
    status: p.status,
    error: p.error,
    versions: p.saved.map(({ task, path }) => ({
      url: '',
      localPath: path,
      fileName: lastSegment(path),
      originUrl: task.resultData?.imageUrls?.[0] || task.resultUrl || '',
      createdAt: new Date(task.completedAt ?? task.submittedAt).toISOString(),
      prompt: contextOf(task)?.prompt ?? task.prompt,
    })),
    currentVersion: Math.max(0, p.saved.length - 1),
    prompt: c?.prompt ?? '',
    ...(c?.layout ? { layout: c.layout } : {}),
    regenerating: p.redrawing,
  };
}

/** Every position of a run in its set's order: the order its plans recorded, else by place. */
function slotsOf<P>(rules: RunShownAgainRules<P>, tasks: RunningTask[]): LayoutSlot[] {
  const header = headerOf(tasks);
  // A run of regenerations only (of a set loaded earlier) has the positions it redraws.
  const contexts = tasks.map(contextOf).filter((c): c is SetTaskContext => !!c);
  const firstPass = contexts.filter((c) => !c.regenerate);
  const placed = (firstPass.length ? firstPass : contexts).sort((a, b) => a.imageSeq - b.imageSeq).map((c) => c.positionId);
  const keys = tasks.map((t) => planOf(t)?.set.positionOrder).find((o) => o && o.length) ?? [...new Set(placed)];
  return keys.map((key) => positionSlot(key, rules.labelOf(key, header), tasks.filter((t) => contextOf(t)?.positionId === key)));
}

const ofGroup = (pollPage: string, tasks: RunningTask[], gid: string) => tasks.filter((t) => t.page === pollPage && !t.leftPage && groupOf(t) === gid);

/** Whether the page's tasks of the set are regenerations only: the set's other positions are in its file alone. */
export function onlyRegenerationsOf(pollPage: string, groupId: string, tasks: RunningTask[] = storeTasks()): boolean {
  const mine = ofGroup(pollPage, tasks, groupId);
  return mine.length > 0 && mine.every(isRegeneration);
}
const open = (slot: LayoutSlot) => slot.status === 'queued' || slot.status === 'running';

/** The run the page shows: the set it holds, else the newest run of the page still open or not shown yet. */
function runFor(pollPage: string, session: { taskGroupId: string }, tasks: RunningTask[]): { groupId: string; tasks: RunningTask[]; adopted: boolean } | null {
  if (session.taskGroupId) {
    const mine = ofGroup(pollPage, tasks, session.taskGroupId);
    return mine.length ? { groupId: session.taskGroupId, tasks: mine, adopted: false } : null;
  }
  const run = openRunOf(pollPage, groupOf, tasks);
  return run ? { ...run, adopted: true } : null;
}

/**
 * The session the page opens with once the task store is read. When it holds a set of its own
 * runs, its positions still drawing take their tasks' state (a task may have been saved and shown
 * while the stored grid was older); when it holds no set and a run is open, that run, with the
 * inputs of its newest click.
 */
export function sessionWithOpenRun<P, S extends { taskGroupId: string; tasks: LayoutSlot[] }>(rules: RunShownAgainRules<P>, s: S, tasks: RunningTask[] = storeTasks()): S {
  const run = runFor(rules.pollPage, s, tasks);
  if (!run) return s;
  const slots = slotsOf(rules, run.tasks);
  if (!run.adopted && s.tasks.length) return { ...s, tasks: s.tasks.map((slot) => (open(slot) ? slots.find((n) => n.positionId === slot.positionId) ?? slot : slot)) };
  // A regeneration records the inputs of its own click: the newest task's are the page's last.
  const newestFirst = [...run.tasks].sort((a, b) => b.submittedAt - a.submittedAt);
  const inputs = newestFirst.map((t) => contextOf(t)?.inputs).find(Boolean);
  return { ...s, ...(inputs ? inputsOfClick(inputs) : {}), taskGroupId: run.groupId, tasks: slots };
}

/** The session fields a run's recorded inputs bring back; a field not recorded is left out. */
function inputsOfClick(i: SetRunInputs): Partial<SetSession<unknown>> {
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string' && u !== '') : []);
  return {
    productImages: list(i.productImages),
    styleImages: list(i.styleImages),
    analysisResult: typeof i.analysisResult === 'string' ? i.analysisResult : '',
    structuredData: i.structuredData ?? null,
    directionData: i.directionData ?? null,
    styleDNA: i.styleDNA ?? null,
    ...(typeof i.prompt === 'string' ? { prompt: i.prompt } : {}),
  };
}

/** The parameters the page opens with: those of the run it is to show again, when it adopts one. */
export function paramsWithOpenRun<P>(rules: RunShownAgainRules<P>, p: P, s: { taskGroupId: string }, tasks: RunningTask[] = storeTasks()): P {
  const run = runFor(rules.pollPage, s, tasks);
  if (!run?.adopted) return p;
  const h = headerOf(run.tasks) as Record<string, unknown>;
  const keys = rules.recordedParams ?? SET_RECORDED_PARAMS;
  const recorded = Object.fromEntries(keys.map((k) => [k, h[k]]).filter(([, v]) => v !== undefined));
  return rules.readParams({ ...p, ...recorded });
}
