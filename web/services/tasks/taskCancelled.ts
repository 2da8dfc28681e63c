// The window event that tells pages a task was cancelled or removed.
import { useEffect, type MutableRefObject } from 'react';

export const TASK_CANCELLED_EVENT = 'qz-task-cancelled';

export function emitTaskCancelled(taskId: number | string): void {
  window.dispatchEvent(new CustomEvent(TASK_CANCELLED_EVENT, { detail: { taskId } }));
}

export function useTaskCancelledEvent(idsRef: MutableRefObject<Array<number | string>>, onCancelled: (taskId: number | string) => void) {
  useEffect(() => {
    const handler = (e: Event) => {
      const id = (e as CustomEvent<{ taskId: number | string }>).detail?.taskId;
      if (id !== undefined && idsRef.current?.includes(id)) onCancelled(id);
    };
    window.addEventListener(TASK_CANCELLED_EVENT, handler);
    return () => window.removeEventListener(TASK_CANCELLED_EVENT, handler);
  }, [idsRef, onCancelled]);
}
