// Pages still drawing when the workbench mounts: the restored slots are followed to their
// result, and tasks of this page found after a reload (F5) or a restart are put back on the grid,
// each shown as the result saver saved it into the set it was submitted for.
import { useEffect, useRef, useState } from 'react';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import { pollTask } from '../../../services/tasks/pollTask';
import { useTaskResume } from '../../../services/tasks/useTaskResume';
import { failureText } from '../../../kits/generation/sets';
import { RUN_TRACKERS, acceptResult, versionMode, type RunIO, type SetContext } from './generationRun';
import { watchLostReceipts } from './lostReceipts';
import { reboundPages, type ReboundPage } from './reboundPages';
import { blankSlot, pageNumberOf, type TransformSlot } from './slots';
import { PAGE_POLL } from './submissions';
import type { WorkbenchState } from './workbenchState';

type ResumedSlot = TransformSlot & { [k: string]: unknown };

export interface ResumeWiring {
  context: () => SetContext;
  io: RunIO;
  resumeRef: { current: (id: number | string) => void };
}

/** The slots restored from the session, followed until their tasks answer. */
export function useRestoredSlots(s: WorkbenchState, { context, io, resumeRef }: ResumeWiring): void {
  const { config, prompt } = s;
  const [restoredSlots] = useState(() => s.start.work.tasks as ResumedSlot[]);
  const { markResumed } = useTaskResume<ResumedSlot>({
    tasks: restoredSlots,
    pollOptions: { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false },
    onTaskResult: async (slot, result) => {
      if (RUN_TRACKERS[config.mode].isFollowed(slot.taskId)) return;
      const key = slot.positionId;
      if (!result.success) {
        io.updateSlot(key, (x) => (x.status === 'success' ? x : { ...x, status: 'failed', error: result.error || '生成失败' }));
        return;
      }
      // The saver saves it whether or not the page is open; the page shows what it saved.
      try {
        await acceptResult(context(), io, { positionId: key, positionLabel: slot.positionLabel, taskId: slot.taskId, prompt: slot.prompt ?? '', promptMode: versionMode(config, undefined, prompt), append: false }, result, () => true);
      } catch (e) {
        io.updateSlot(key, (x) => ({ ...x, status: 'failed', error: failureText(e, '生成失败') }));
      }
    },
  });
  resumeRef.current = markResumed;
}

/** The page's tasks not on the grid yet, taken up once when a shop is open. */
export function useReboundTasks(s: WorkbenchState, { context, io }: ResumeWiring): void {
  const { config, root, prompt, setGroupId, setSetTitle, setSlots } = s;
  const rebound = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (rebound.current || !root) return;
    rebound.current = true;
    const tracker = RUN_TRACKERS[config.mode];
    const pages = reboundPages(config, prompt, (id) => tracker.isFollowed(id));
    const follow = (p: ReboundPage, taskId: number, taskPrompt: string) => {
      io.updateSlot(p.positionId, (x) => ({ ...x, status: 'running', taskId, tempId: undefined, prompt: taskPrompt }));
      tracker.follow(taskId);
      void (async () => {
        try {
          const result = await pollTask(taskId, PAGE_POLL);
          await acceptResult(context(), io, { positionId: p.positionId, positionLabel: p.positionLabel, taskId, prompt: taskPrompt, promptMode: p.promptMode, append: false }, result, () => true);
        } catch (e) {
          io.updateSlot(p.positionId, (x) => ({ ...x, status: 'failed', error: failureText(e, '生成失败') }));
          markShownByPage(taskId);
        } finally {
          tracker.unfollow(taskId);
        }
      })();
    };
    for (const p of pages) {
      setGroupId(p.groupId);
      setSetTitle(p.title);
      setSlots((list) => {
        const rest = list.filter((x) => x.positionId !== p.positionId);
        const status = p.unconfirmed ? 'unconfirmed' : 'running';
        const slot: TransformSlot = { ...blankSlot(pageNumberOf(p.positionId), p.positionLabel, status), positionId: p.positionId, taskId: p.taskId, prompt: p.prompt, ...(p.unconfirmed ? { tempId: String(p.taskId) } : {}) };
        return [...rest, slot].sort((a, b) => pageNumberOf(a.positionId) - pageNumberOf(b.positionId));
      });
      if (!p.unconfirmed) follow(p, p.taskId as number, p.prompt);
    }
    // Receipts lost before the reload are looked for again, as the run itself would have.
    const lost = pages.filter((p) => p.unconfirmed);
    if (lost.length > 0) {
      const byPosition = new Map(lost.map((p) => [p.positionId, p]));
      for (const p of lost) tracker.follow(p.taskId);
      void watchLostReceipts(
        new Map(lost.map((p) => [p.positionId, String(p.taskId)])),
        {
          found: (positionId, task) => {
            const p = byPosition.get(positionId);
            if (p) follow(p, task.id, task.prompt || p.prompt);
          },
          refused: (positionId, error) => {
            io.updateSlot(positionId, (x) => ({ ...x, status: 'failed', error }));
            const p = byPosition.get(positionId);
            if (p) markShownByPage(p.taskId);
          },
        },
        () => mounted.current,
      ).finally(() => {
        for (const p of lost) tracker.unfollow(p.taskId);
      });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root]);
}
