// Words, colours and durations of the task monitors.
import { TASK_TYPE_ROWS, type RunningTask } from '../../services/cloud/taskTypes';

export const STATUS_LOOK: Record<string, { label: string; tag: string; icon?: string }> = {
  queued: { label: '等待中', tag: 'gold', icon: '#faad14' },
  pending: { label: '等待中', tag: 'gold', icon: '#faad14' },
  unconfirmed: { label: '确认中', tag: 'default' },
  running: { label: '处理中', tag: 'blue', icon: '#1890ff' },
  success: { label: '已完成', tag: 'green', icon: '#52c41a' },
  failed: { label: '失败', tag: 'red', icon: '#ff4d4f' },
  cancelled: { label: '已取消', tag: 'default', icon: '#999' },
};

export function statusLook(status: string): { label: string; tag: string; icon?: string } {
  return STATUS_LOOK[status] ?? { label: status, tag: 'default' };
}

// The monitor's own words first; every other task type by the function and action it belongs to.
const TYPE_LABELS: Record<string, string> = {
  drawing: '绘图',
  inpaint: '局部重绘',
  outpaint: '扩展绘制',
  video: '视频生成',
  character: '角色生成',
  background_removal: '背景移除',
  batch: '批量任务',
  text2img: '文生图',
  img2img: '图生图',
  text_generation: '文本生成',
  remove_bg: '背景移除',
};

const ROW_LABELS: Record<string, string> = Object.fromEntries(
  TASK_TYPE_ROWS.filter((row) => row.label ?? row.builtinName).map((row) => [row.type, (row.label ?? row.builtinName)!.split('|').join(' · ')]),
);

/** A task type in Chinese: "main_image" → "超能主图 · 生成主图"; an unknown word shows itself. */
export const typeLabel = (type: string | null | undefined) => {
  const key = String(type ?? '');
  return TYPE_LABELS[key] ?? ROW_LABELS[key] ?? key;
};

const SERVER_STATUS_LABELS: Record<string, string> = {
  success: '已完成',
  completed: '已完成',
  failed: '失败',
  error: '失败',
  running: '处理中',
  processing: '处理中',
  queued: '排队中',
  pending: '等待中',
  cancelled: '已取消',
};

/** A service task status in Chinese; an unknown word shows itself. */
export const serverStatusLabel = (status: string) => SERVER_STATUS_LABELS[status] ?? status;

export const isOpenTask = (t: RunningTask) => t.status === 'queued' || t.status === 'running';

/** Records the monitor may poll: not a batch, with an id. */
export const isPollable = (t: RunningTask) => t.taskType !== 'batch' && t.id !== undefined && t.id !== null && t.id !== '';

/** "排队中" while waiting, else the whole seconds since submission: "12秒", "3分5秒", "2时7分". */
export function taskDuration(t: RunningTask, now: number = Date.now()): string {
  if (t.status === 'queued' || t.status === 'pending') return '排队中';
  const end = typeof t.completedAt === 'number' ? t.completedAt : now;
  const seconds = Math.max(0, Math.floor((end - (t.submittedAt ?? end)) / 1000));
  if (seconds < 60) return seconds + '秒';
  if (seconds < 3600) return Math.floor(seconds / 60) + '分' + (seconds % 60) + '秒';
  return Math.floor(seconds / 3600) + '时' + Math.floor((seconds % 3600) / 60) + '分';
}

export const QUEUE_WARNING_AFTER_MS = 30000;
export const CELERY_WARNING = '⚠ 任务排队超过30秒，可能后台 Celery Worker 未启动。 请运行 scripts/start_celery.sh 或设置 USE_CELERY=False';
export const TIMEOUT_NOTE = '⏱ 任务已超过 120 秒，仍在等待中。 任务不会自动取消，可继续等待或手工移除。';

/** Counts of the title: running also counts the waiting and unconfirmed ones. */
export function monitorCounts(list: RunningTask[]) {
  return {
    running: list.filter((t) => ['running', 'queued', 'pending', 'unconfirmed'].includes(t.status)).length,
    success: list.filter((t) => t.status === 'success').length,
    failed: list.filter((t) => t.status === 'failed').length,
  };
}
