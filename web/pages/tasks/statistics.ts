// Counts and trends over the task list.
import dayjs from 'dayjs';
import type { AITask } from '../../services/cloud/taskTypes';
import { taskTypeName } from '../../services/tasks/taskTypeNames';

export const STAT_TYPES: ReadonlyArray<[string, string]> = [
  ['ecommerce_image', '电商图片'],
  ['ecommerce_video', '电商视频'],
  ['media_image', '媒体图片'],
  ['media_video', '媒体视频'],
  ['media_character', '角色'],
];

export interface StatFilter {
  from?: string; // YYYY-MM-DD, whole days
  to?: string;
  type?: string;
}

export function filterTasks(tasks: AITask[], f: StatFilter): AITask[] {
  return tasks.filter((t) => {
    const day = t.createdAt ? dayjs(t.createdAt).format('YYYY-MM-DD') : '';
    if (f.from && (!day || day < f.from)) return false;
    if (f.to && (!day || day > f.to)) return false;
    if (f.type && t.taskType !== f.type) return false;
    return true;
  });
}

const points = (t: AITask) => Number(t.costPoints ?? 0) || 0;

export interface Summary {
  total: number;
  successRate: number;
  points: number;
  averageSeconds: number;
}

export function summarize(tasks: AITask[]): Summary {
  const ok = tasks.filter((t) => t.status === 'success');
  const timed = ok.filter((t) => t.startedAt && t.finishedAt);
  const seconds = timed.map((t) => (dayjs(t.finishedAt).valueOf() - dayjs(t.startedAt).valueOf()) / 1000);
  return {
    total: tasks.length,
    successRate: tasks.length ? Math.round((ok.length * 100) / tasks.length) : 0,
    points: tasks.reduce((s, t) => s + points(t), 0),
    averageSeconds: seconds.length ? Math.round(seconds.reduce((a, b) => a + b, 0) / seconds.length) : 0,
  };
}

export interface DayRow {
  date: string;
  count: number;
  success: number;
  failed: number;
  points: number;
}

export function dailyTrend(tasks: AITask[]): DayRow[] {
  const days = new Map<string, DayRow>();
  for (const t of tasks) {
    if (!t.createdAt) continue;
    const date = dayjs(t.createdAt).format('YYYY-MM-DD');
    const row = days.get(date) ?? { date, count: 0, success: 0, failed: 0, points: 0 };
    row.count++;
    if (t.status === 'success') row.success++;
    if (t.status === 'failed') row.failed++;
    row.points += points(t);
    days.set(date, row);
  }
  return [...days.values()].sort((a, b) => a.date.localeCompare(b.date));
}

/** Per task type its seller's name, count and rounded share. */
export function typeShare(tasks: AITask[]): Array<{ type: string; name: string; count: number; percent: number }> {
  const counts = new Map<string, number>();
  for (const t of tasks) counts.set(t.taskType ?? '-', (counts.get(t.taskType ?? '-') ?? 0) + 1);
  return [...counts.entries()]
    .map(([type, count]) => ({ type, name: taskTypeName(type), count, percent: Math.round((count * 100) / tasks.length) }))
    .sort((a, b) => b.count - a.count);
}

export const newest = (tasks: AITask[], n = 10) =>
  [...tasks].sort((a, b) => dayjs(b.createdAt).valueOf() - dayjs(a.createdAt).valueOf()).slice(0, n);
