// What the status page shows of each check and what its actions ask before they run.
import type { ReactNode } from 'react';
import type { StatusCheck } from '../../../services/system/systemStatus';

export const CHECK_ORDER = ['database', 'redis', 'celery', 'async_submitter', 'beat', 'backend', 'memory', 'disk', 'cos_garbage'];

export const STATUS_TAG: Record<string, { text: string; color: string }> = {
  ok: { text: '正常', color: 'success' },
  warn: { text: '需注意', color: 'warning' },
  error: { text: '异常', color: 'error' },
};
export const OVERALL_TAG: Record<string, { text: string; color: string }> = {
  ok: { text: '全部正常', color: 'success' },
  warn: { text: '需注意', color: 'warning' },
  error: { text: '有异常', color: 'error' },
};

export interface CheckAction {
  button: string;
  kind: 'restart' | 'clear';
  target: string;
}

export const CHECK_ACTIONS: Record<string, CheckAction> = {
  database: { button: '重启', kind: 'restart', target: 'mysql' },
  redis: { button: '清空', kind: 'clear', target: 'redis-cache' },
  celery: { button: '重启', kind: 'restart', target: 'celery' },
  async_submitter: { button: '重启', kind: 'restart', target: 'async-submitter' },
  beat: { button: '重启', kind: 'restart', target: 'beat' },
  backend: { button: '重启', kind: 'restart', target: 'backend' },
  disk: { button: '一键清理', kind: 'clear', target: 'garbage' },
  cos_garbage: { button: '清理失效 URL', kind: 'clear', target: 'cos-garbage' },
  stuck_tasks: { button: '清理卡住任务', kind: 'clear', target: 'stuck-tasks' },
};

const RESTART_ORDER = '将依次重启：beat → workers → async-submitter → ambercove。期间所有服务中断约 10-15 秒';

export interface Confirmation {
  title: string;
  lines: ReactNode[];
}

/** The question an action asks first. `from` tells the two whole-back-end buttons apart. */
export function confirmationOf(target: string, check: StatusCheck | undefined, from?: 'header' | 'banner'): Confirmation {
  const label = check?.label ?? '';
  if (target === 'all') {
    return from === 'header'
      ? { title: '确认琥珀舟重启？', lines: [`${RESTART_ORDER}。`] }
      : { title: '确认重启后台？', lines: [`${RESTART_ORDER}，重启后自动检查健康状态。`] };
  }
  switch (target) {
    case 'garbage':
      return {
        title: '确认一键清理垃圾？',
        lines: ['将执行：', '• 清空超过 2 小时未写入的日志文件', '• 删除超过 7 天的归档文件', '• 清理孤儿 Prisma 引擎进程', '• 清理 tmp 临时文件'],
      };
    case 'cos-garbage':
      return { title: '确认清理失效 URL？', lines: ['将扫描 Material 中的 COS URL，仅清理明确返回 404 的失效 URL。活动中的 AITask 引用会保留，不清理 updates/ 软件包。'] };
    case 'redis-cache':
      return { title: `确认清空${label}？`, lines: ['清空后所有用户会话将失效，需重新登录。任务队列不受影响。'] };
    case 'stuck-tasks':
      return { title: '确认清理卡住任务？', lines: [`将 ${Number(check?.count ?? 0)} 个卡在 PENDING 状态超过 30 分钟的任务标记为失败。`] };
    default:
      return { title: `确认重启 ${label}？`, lines: ['重启期间该服务将不可用，当前正在进行的任务可能失败。'] };
  }
}

export function queueText(q: StatusCheck['queues']): string | null {
  if (!q) return null;
  let text = `drawing: ${q.drawing_queue ?? 0} | default: ${q.default_queue ?? 0}`;
  if (q.celery_queue !== undefined) text += ` | 未路由 celery: ${q.celery_queue}`;
  return text;
}

export const queueAlarm = (q: StatusCheck['queues']) => !!q && [q.drawing_queue, q.default_queue, q.celery_queue].some((n) => Number(n ?? 0) > 5);

/** Bar look of a percentage: red above `bad`, blue above `busy`. */
export function barStatus(percent: number | undefined, bad: number, busy: number): 'exception' | 'active' | 'normal' {
  const p = Number(percent ?? 0);
  if (p > bad) return 'exception';
  if (p > busy) return 'active';
  return 'normal';
}

export function memoryColor(percent: number | undefined): string {
  const p = Number(percent ?? 0);
  if (p < 80) return '#52c41a';
  if (p < 95) return '#fa8c16';
  return '#ff4d4f';
}

export const PROCESS_ROWS: ReadonlyArray<[string, string[]]> = [
  ['FastAPI', ['gunicorn_master', 'gunicorn_workers']],
  ['Celery drawing', ['celery_drawing_main', 'celery_drawing_fork']],
  ['Celery default', ['celery_default_main', 'celery_default_fork']],
  ['Celery beat', ['celery_beat']],
  ['async_submitter', ['async_submitter']],
];

export const OTHER_CELERY_UNITS = ['celery-drawing.service', 'celery-default.service', 'celery-beat.service', 'async-submitter.service', 'ambercove-celery.service'];

export function otherUnitsText(units: Record<string, { name?: string; active?: string; enabled?: string }> | undefined): string {
  const live = OTHER_CELERY_UNITS.filter((name) => {
    const u = units?.[name];
    return u && (u.active === 'active' || u.enabled === 'enabled');
  });
  return live.length ? live.join(', ') : '已清理（disabled / not-found）';
}

/** The keys shown as cards, in the page's order, then the provider checks. */
export function orderedChecks(checks: Record<string, StatusCheck> | undefined): Array<[string, StatusCheck]> {
  const all = checks ?? {};
  const main = CHECK_ORDER.filter((k) => all[k]).map((k) => [k, all[k]] as [string, StatusCheck]);
  const providers = Object.entries(all).filter(([k]) => k.startsWith('provider_'));
  return [...main, ...providers];
}
