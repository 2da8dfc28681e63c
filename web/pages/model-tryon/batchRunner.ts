// Submits a folder batch strictly one after another, pausing between blocks, stopping on a cancel
// or at once when the account cannot pay.
import { isBalanceError } from '../../services/tasks/balanceError';
import type { RunningTaskId } from '../../services/cloud/taskTypes';
import { rejectionText } from '../../services/rejectionText';

export const BLOCK_SIZE = 20;
const PAUSE_SLICES = 8;
const SLICE_MS = 100;

export interface BatchItem {
  name: string;
  productUrl: string;
  position: number;
}

export interface BatchProgress {
  done: number;
  total: number;
  ok: number;
  failed: number;
  currentName: string;
  phase?: 'dna' | 'submit';
}

export interface BatchFailure {
  index: number;
  name: string;
  error: string;
  abortedByBalance: boolean;
}

export interface BatchOutcome {
  ok: number;
  failed: BatchFailure[];
  cancelled: boolean;
  stoppedByBalance: boolean;
  attempted: number;
}

export interface RunnerHooks {
  submit: (item: BatchItem, index: number) => Promise<RunningTaskId | undefined | null>;
  onProgress?: (p: BatchProgress) => void;
  onSubmitted?: (index: number, id: RunningTaskId) => void;
  sleep?: (ms: number) => Promise<void>;
}

export class FolderBatchRunner {
  private cancelled = false;
  private stopped = false;

  cancel() {
    this.cancelled = true;
  }

  get isCancelled() {
    return this.cancelled;
  }

  async run(items: BatchItem[], hooks: RunnerHooks): Promise<BatchOutcome> {
    const sleep = hooks.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
    const out: BatchOutcome = { ok: 0, failed: [], cancelled: false, stoppedByBalance: false, attempted: 0 };
    const n = items.length;
    const report = (done: number, name: string) => hooks.onProgress?.({ done, total: n, ok: out.ok, failed: out.failed.length, currentName: name, phase: 'submit' });
    for (let i = 0; i < n; i++) {
      if (this.cancelled || this.stopped) break;
      const item = items[i];
      out.attempted += 1;
      report(i, item.name);
      try {
        const id = await hooks.submit(item, i);
        if (id === undefined || id === null || id === '') throw new Error('任务提交失败（未返回任务号）');
        hooks.onSubmitted?.(i, id);
        out.ok += 1;
      } catch (e) {
        const error = rejectionText(e, '提交失败');
        const balance = isBalanceError(error);
        out.failed.push({ index: i, name: item.name, error, abortedByBalance: balance });
        if (balance) {
          out.stoppedByBalance = true;
          this.stopped = true;
        }
      }
      report(i + 1, item.name);
      if (this.stopped) break;
      if ((i + 1) % BLOCK_SIZE === 0 && i + 1 < n) {
        for (let k = 0; k < PAUSE_SLICES && !this.cancelled && !this.stopped; k++) await sleep(SLICE_MS);
      }
    }
    out.cancelled = this.cancelled;
    return out;
  }
}

/** The run's closing message and its kind. */
export function batchSummary(o: BatchOutcome): { kind: 'error' | 'warning' | 'success'; text: string } {
  if (o.stoppedByBalance) return { kind: 'error', text: `余额/积分不足，已在提交 ${o.attempted} 张后停止（成功 ${o.ok}，失败 ${o.failed.length}）` };
  if (o.cancelled) return { kind: 'warning', text: `已停止：成功提交 ${o.ok} 张，剩余未提交；已提交的任务会继续执行` };
  if (o.failed.length) return { kind: 'warning', text: `批量完成：成功 ${o.ok} 张，失败 ${o.failed.length} 张（结果区可查看失败原因）` };
  return { kind: 'success', text: `已批量提交 ${o.ok} 张绘图任务，结果到达后自动显示` };
}

/** The line under the progress bar after a run, or '' when everything went. */
export function batchResultLine(o: BatchOutcome, total: number): string {
  if (o.stoppedByBalance) return `余额不足停止：成功 ${o.ok}，失败/未提交 ${total - o.ok}`;
  if (o.cancelled) return `已停止：成功提交 ${o.ok} 张，其余未提交`;
  if (o.failed.length) return `完成：成功 ${o.ok}，失败 ${o.failed.length}（可在下方结果卡片对失败项点「重生成」）`;
  return '';
}

export const progressLine = (p: BatchProgress) =>
  p.phase === 'dna' ? '正在分析模特 DNA…' : `第 ${Math.floor(p.done / BLOCK_SIZE) + 1} 批 · 成功 ${p.ok} · 失败 ${p.failed} · ${p.currentName}`;
