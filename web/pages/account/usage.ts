// Wording and arithmetic of the usage page: plan name, expiry line, record columns.
import { addMonths, chineseDate, isoDay, toDate } from '../../shell/layout/dates';
import type { SubscriptionSummary } from './accountApi';

export const STATUS_FILTERS: Array<[string, string]> = [
  ['success', '成功'],
  ['failed', '失败'],
  ['running', '进行中'],
];

export const RECORD_STATUS_LABELS: Record<string, string> = {
  queued: '排队中',
  running: '生成中',
  processing: '生成中',
  success: '成功',
  failed: '失败',
  cancelled: '已取消',
  pending: '待处理',
};

export const ORDER_TYPE_LABELS: Record<string, string> = {
  topup: '资源包',
  year: '包年',
  yearly: '包年',
  month: '包月',
  monthly: '包月',
};

export const ORDER_STATUS_LABELS: Record<string, string> = { PAID: '已支付', PENDING: '待支付', CANCELLED: '已取消' };

export const PAY_METHOD_LABELS: Record<string, string> = { wechat: '微信', alipay: '支付宝' };

/** "当前套餐：" */
export function currentPlanText(planType: string | undefined, summary: SubscriptionSummary | null, storedPlanName?: string): string {
  if (planType === 'year' || planType === 'yearly') return '年度套餐';
  if (planType === 'month' || planType === 'monthly') return '月套餐';
  if (planType) return planType;
  const sub = summary?.subscription;
  return sub?.plan?.name || sub?.planName || storedPlanName || '无订阅';
}

/** "到期时间：" */
export function expiryText(
  planType: string | undefined,
  planExpires: unknown,
  planStart: unknown,
  summary: SubscriptionSummary | null,
  now: number = Date.now(),
): string {
  const yearly = planType === 'year' || planType === 'yearly';
  let expiry = toDate(planExpires);
  const start = toDate(planStart);
  if (!expiry && start && planType) expiry = addMonths(start, yearly ? 12 : 1);
  if (expiry) {
    const days = Math.ceil((expiry.getTime() - now) / 86400000);
    return chineseDate(expiry) + (days < 0 ? '（已到期）' : '（剩余 ' + days + ' 天）');
  }
  const sub = summary?.subscription;
  if (sub?.expires_display) {
    return sub.expires_display + (typeof sub.remaining_days === 'number' ? '（剩余 ' + sub.remaining_days + ' 天）' : '');
  }
  const at = toDate(sub?.expiresAt);
  if (at) return isoDay(at);
  return '无订阅';
}

/** "用时": minutes when above 60 s, else seconds. */
export function elapsedText(createdAt: unknown, finishedAt: unknown): string {
  const a = toDate(createdAt);
  const b = toDate(finishedAt);
  if (!a || !b) return '-';
  const seconds = Math.max(0, Math.round((b.getTime() - a.getTime()) / 1000));
  return seconds > 60 ? Math.round(seconds / 60) + '分' : seconds + '秒';
}
