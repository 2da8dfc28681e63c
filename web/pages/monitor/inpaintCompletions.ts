// The app-wide notice of a finished inpaint: started with the frame, not with the task monitor
// (which loads after the first paint), so a task that ends while the page opens is announced too.
import { useEffect } from 'react';
import { App as AntApp } from 'antd';
import { useStore } from '../../shell/store';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { isAnnouncedByPage } from '../../services/tasks/pageAnnouncements';

/** Toasts "局部重绘完成: …" once for each inpaint record that turns `success`, whichever writer
 *  (the channel, the global poller or the task monitor's poll) got there first. Records already
 *  finished when the watch starts are not announced, nor those whose page announces them itself. Returns the unsubscribe function. */
export function watchInpaintCompletions(toast: (text: string) => void): () => void {
  const seen = new Map<string, string>();
  const announced = new Set<string>();
  const look = (list: RunningTask[]) => {
    for (const t of list) {
      const id = String(t.id);
      const before = seen.get(id);
      seen.set(id, t.status);
      if (t.taskType !== 'inpaint' || t.status !== 'success' || before === undefined || before === 'success' || announced.has(id) || isAnnouncedByPage(t.id)) continue;
      announced.add(id);
      toast('局部重绘完成: ' + (t.prompt ?? '').slice(0, 30));
    }
  };
  look(useStore.getState().runningTasks);
  return useStore.subscribe((state, previous) => {
    if (state.runningTasks !== previous.runningTasks) look(state.runningTasks);
  });
}


/** The frame's part: the watch above for as long as the frame is mounted, its notices as toasts. */
export function useInpaintCompletionToasts(): void {
  const { message } = AntApp.useApp();
  useEffect(() => watchInpaintCompletions((text) => void message.success(text)), [message]);
}
