// Figures of the points administration page: account columns, the top-up arithmetic, subscriptions.
import { addMonths, isoDay, monthDay, toDate } from '../../shell/layout/dates';
import { formatPoints } from '../../shell/pointsFormat';

export interface PointAccount {
  userId: number;
  username: string;
  nickname?: string;
  phone?: string;
  email?: string;
  planType?: string;
  planStart?: string | null;
  planExpires?: string | null;
  resourcePack: number;
  monthlyQuota: number;
  monthlyConsumed: number;
  balance: number;
  status: string;
  createdAt?: string;
}

export const ACCOUNT_STATUS: Record<string, { label: string; color?: string }> = {
  active: { label: '正常', color: 'green' },
  disabled: { label: '已禁用', color: 'orange' },
  deactivated: { label: '已注销', color: 'default' },
  archived: { label: '已归档', color: 'default' },
};

export const LEDGER_TYPES: Record<string, { label: string; color: string }> = {
  recharge: { label: '充值', color: 'green' },
  consume: { label: '消费', color: 'red' },
  refund: { label: '退款', color: 'orange' },
  bonus: { label: '赠送', color: 'cyan' },
  manual_adjust: { label: '手动调整', color: 'blue' },
};

export const CONSUMPTION_TYPES: Array<[string, string]> = [
  ['main_image', '超能主图'],
  ['detail_page', '详情页制作'],
  ['background_removal', '背景移除'],
  ['video', '视频生成'],
  ['character', '角色生成'],
  ['ecommerce_image', '电商图像'],
  ['ecommerce_video', '电商视频'],
];

export const CONSUMPTION_STATUS_COLOURS: Record<string, string> = { COMPLETED: 'green', FAILED: 'red', REFUNDED: 'orange' };

export function accountPlanText(planType: string | undefined): string {
  if (!planType) return '未订阅';
  if (planType === 'year' || planType === 'yearly') return '年度套餐';
  if (planType === 'month' || planType === 'monthly') return '月套餐';
  return planType;
}

/** "月额度": what is left of the month over the quota; "-" without a plan. */
export function quotaText(a: PointAccount): string {
  if (!a.planType) return '-';
  return formatPoints(Math.max(0, a.monthlyQuota - a.monthlyConsumed)) + ' / ' + formatPoints(a.monthlyQuota);
}

/** "月尾期": the plan start plus one month. */
export function monthEnd(a: PointAccount): string {
  const start = toDate(a.planStart);
  return start ? monthDay(addMonths(start, 1)) : '-';
}

export function yearEnd(a: PointAccount): string {
  const end = toDate(a.planExpires);
  return end ? isoDay(end) : '-';
}

/** Editing the change: the result follows, never below 0. */
export const packResult = (current: number, change: number) => Math.max(0, current + change);
/** Editing the result: the change follows. */
export const packChange = (current: number, result: number) => Math.max(0, result) - current;

/** The remark field's default: it names what the dialog is about to do to whose pack. */
export function defaultAdjustRemark(change: number, name: string): string {
  return (change < 0 ? '扣减 - ' : '充值 - ') + name;
}

/** The toast of an adjustment, with what the service really moved: a subtraction stops at an
 *  empty pack, so 50 taken from 30 reports 30. */
export function adjustOutcomeText(action: 'add' | 'subtract', amount: number, before: number, answer: unknown): string {
  const after = (answer as { resourcePack?: unknown } | null | undefined)?.resourcePack;
  const known = typeof after === 'number' && Number.isFinite(after);
  if (action === 'add') return '资源包充值成功: +' + formatPoints(known ? after - before : amount) + ' 珀币';
  return '资源包扣减成功: ' + formatPoints(known ? before - after : Math.min(amount, Math.max(0, before))) + ' 珀币';
}

export function adjustRequest(userId: number, change: number, remark: string) {
  const amount = Math.abs(change);
  const add = change > 0;
  return {
    userId,
    action: add ? ('add' as const) : ('subtract' as const),
    amount,
    remark: remark.trim() || (add ? '资源包充值: ' + amount + ' 珀币' : '资源包扣减: ' + amount + ' 珀币'),
  };
}

export interface SubscriptionPreview {
  months: number;
  monthsLine: string;
  periodLine: string;
  note: string;
  remark: string;
}

export function subscriptionPreview(kind: 'monthly' | 'yearly', points: number, count: number, today: Date = new Date()): SubscriptionPreview {
  const months = kind === 'yearly' ? count * 12 : count;
  const end = addMonths(today, months);
  return {
    months,
    monthsLine: '× ' + months + '月 = ' + points * months + ' 珀币/月',
    periodLine: '开始: ' + isoDay(today) + ' → 到期: ' + isoDay(end) + ' (' + (kind === 'yearly' ? count + '年' : count + '个月') + ')',
    note: '月额度覆盖现有额度,不叠加' + (kind === 'monthly' ? ' · 每月重置' : ' · 每月今日重置'),
    remark: kind + ':' + points + ':' + count,
  };
}

/** How a batch ended: all well, or the counts. */
export function batchResult(verb: string, ok: number, failed: number): string {
  if (failed === 0) return '已成功' + verb + ' ' + ok + ' 个用户';
  return (verb === '归档' ? '归档完成：' : '操作完成：') + '成功 ' + ok + '，失败 ' + failed;
}
