// Start-up work the first frame does not show (configuration, status, notices, the task poller)
// waits until that frame is out, so the sign-in page and the frame paint first. Work queued before
// then runs in the order it was queued; once the frame is out, work runs at once.
import { useEffect, useState, type DependencyList, type EffectCallback } from 'react';

type Job = () => void;

let painted = false;
let armed = false;
const queue: Job[] = [];

function flush() {
  if (painted) return;
  painted = true;
  for (const job of queue.splice(0)) {
    try {
      job();
    } catch (error) {
      console.error('[startup] 首帧后的启动任务失败:', error);
    }
  }
}

const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';

function arm() {
  if (armed) return;
  armed = true;
  // A hidden page draws no frames: its work need not wait for one.
  if (typeof requestAnimationFrame !== 'function' || hidden()) {
    setTimeout(flush, 0);
    return;
  }
  document.addEventListener('visibilitychange', () => {
    if (hidden()) flush();
  });
  // From the page's load on (its scripts and the page it opened on are in): the callback of the
  // first frame runs before that frame is drawn, the second one's before the next; the work then
  // runs in a task of its own once that frame is drawn too.
  const start = () => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(flush, 0)));
  if (document.readyState === 'complete') start();
  else window.addEventListener('load', start, { once: true });
}

/** Runs `job` once the first frame has been painted; the returned function drops it if it has not
 *  run yet (an effect's clean-up). */
export function afterFirstPaint(job: Job): () => void {
  if (painted) {
    job();
    return () => {};
  }
  queue.push(job);
  arm();
  return () => {
    const at = queue.indexOf(job);
    if (at >= 0) queue.splice(at, 1);
  };
}

/** Queues `job` with the first frame's work without starting to wait for that frame: for work
 *  queued while modules load, before anything is mounted. It runs when the mounted interface's
 *  own start-up work runs (at once when the frame is already out). */
export function withFirstPaintWork(job: Job): void {
  if (painted) job();
  else queue.push(job);
}

/** `useEffect` whose body waits for the first frame; its clean-up drops a body that has not run. */
export function useEffectAfterFirstPaint(effect: EffectCallback, deps: DependencyList) {
  useEffect(() => {
    let cleanup: ReturnType<EffectCallback>;
    const cancel = afterFirstPaint(() => {
      cleanup = effect();
    });
    return () => {
      cancel();
      if (typeof cleanup === 'function') cleanup();
    };
  }, deps);
}

/** False until the first frame is out: parts of the frame that need not show at once wait for it. */
export function useFirstPaintDone(): boolean {
  const [done, setDone] = useState(painted);
  useEffect(() => afterFirstPaint(() => setDone(true)), []);
  return done;
}
