// Points records of tasks, grouped per user, with the labels the record table shows.
import dayjs from 'dayjs';
import type { TaskRecord } from '../../services/cloud/taskTypes';
import { TASK_LABELS } from '../../services/tasks/costEstimator';
import { FEATURE_TASK_NAMES, TASK_TYPE_NAMES } from '../../services/tasks/taskTypeNames';

/** Names of task kinds that the shared label table leaves without one. */
const EXTRA_TASK_NAMES: ReadonlyMap<string, string> = new Map<string, string>([...TASK_TYPE_NAMES, ...FEATURE_TASK_NAMES]);

export function taskNameLabel(name: string | undefined): string {
  if (!name) return '-';
  return TASK_LABELS[name] ?? EXTRA_TASK_NAMES.get(name) ?? name;
}

export const RECORD_STATUS: Readonly<Record<string, { label: string; color: string }>> = Object.freeze({
  queued: { label: '排队中', color: 'default' },
  running: { label: '生成中', color: 'processing' },
  processing: { label: '生成中', color: 'processing' },
  success: { label: '已完成', color: 'success' },
  failed: { label: '失败', color: 'error' },
  cancelled: { label: '已取消', color: 'warning' },
  pending: { label: '待处理', color: 'default' },
});

export const shortTime = (iso: string | undefined) => (iso ? dayjs(iso).format('MM-DD HH:mm') : '-');

/** "<minutes>分" above a minute, else "<s>秒"; "-" while the task has not finished. */
export function durationText(createdAt: string | undefined, finishedAt: string | undefined): string {
  if (!finishedAt || !createdAt) return '-';
  const seconds = Math.max(0, Math.round((dayjs(finishedAt).valueOf() - dayjs(createdAt).valueOf()) / 1000));
  return seconds > 60 ? `${Math.round(seconds / 60)}分` : `${seconds}秒`;
}

export const isRefunded = (r: TaskRecord) => r.refunded === true || r.refunded === 1;
export const pointsOf = (r: TaskRecord) => (isRefunded(r) ? 0 : Number(r.pointsCost ?? 0) || 0);
export const userLabel = (r: Pick<TaskRecord, 'userId' | 'userName'>) => r.userName || `用户#${r.userId ?? '-'}`;

export interface RecordGroup {
  key: string;
  userId?: number | string;
  userName: string;
  count: number;
  pointsTotal: number;
  records: TaskRecord[];
}

/** The answer's groups when it has any, else groups built per user; largest points total first. */
export function groupRecords(records: TaskRecord[], answerGroups?: unknown): RecordGroup[] {
  let groups: RecordGroup[];
  if (Array.isArray(answerGroups) && answerGroups.length > 0) {
    groups = answerGroups.map((g: any, i) => {
      const list: TaskRecord[] = Array.isArray(g.records) ? g.records : [];
      return {
        key: String(g.userId ?? g.user_id ?? i),
        userId: g.userId ?? g.user_id,
        userName: g.userName ?? g.user_name ?? userLabel({ userId: g.userId ?? g.user_id, userName: undefined }),
        count: Number(g.count ?? list.length),
        pointsTotal: Number(g.pointsTotal ?? g.points_total ?? list.reduce((s, r) => s + pointsOf(r), 0)),
        records: list,
      };
    });
  } else {
    const byUser = new Map<string, RecordGroup>();
    for (const r of records) {
      const key = String(r.userId ?? '-');
      let g = byUser.get(key);
      if (!g) {
        g = { key, userId: r.userId, userName: userLabel(r), count: 0, pointsTotal: 0, records: [] };
        byUser.set(key, g);
      }
      g.count += 1;
      g.pointsTotal += pointsOf(r);
      g.records.push(r);
    }
    groups = [...byUser.values()];
  }
  return groups.sort((a, b) => b.pointsTotal - a.pointsTotal);
}

/** The users seen in the records, by id, for the user filter. */
export function usersSeen(records: TaskRecord[]): Array<{ id: number | string; label: string }> {
  const seen = new Map<string, { id: number | string; label: string }>();
  for (const r of records) if (r.userId !== undefined && !seen.has(String(r.userId))) seen.set(String(r.userId), { id: r.userId, label: userLabel(r) });
  return [...seen.values()].sort((a, b) => Number(a.id) - Number(b.id) || String(a.id).localeCompare(String(b.id)));
}
