// The text of the header's plan chip tooltip: what is left of the month, when it resets, when the
// plan ends.
import { addMonths, chineseDate, toDate } from './dates';
import { formatPoints } from '../pointsFormat';

export function formatQuotaTooltip(
  planType: string | null | undefined,
  planExpires: unknown,
  quota: number,
  consumed: number,
  planStart: unknown,
  orderQuantity: number | null | undefined,
  now: number = Date.now(),
): string {
  const yearly = planType === 'yearly' || planType === 'year';
  const q = Number(quota) || 0;
  const remaining = Math.max(0, q - (Number(consumed) || 0));
  const start = toDate(planStart);
  let expiry = toDate(planExpires);
  if (!expiry && start) expiry = addMonths(start, yearly ? 12 : 1);

  let resetLine: string;
  if (yearly || (orderQuantity ?? 1) > 1) {
    resetLine = start ? '重置日期：' + chineseDate(addMonths(start, 1)) : '重置日期：未设置';
  } else {
    resetLine = '重置日期：无';
  }

  const lines = ['月度额度：' + formatPoints(remaining) + '/' + formatPoints(q), resetLine];
  if (!expiry) {
    lines.push('到期时间：未设置');
  } else {
    const days = Math.ceil((expiry.getTime() - now) / 86400000);
    lines.push('到期：' + chineseDate(expiry) + '（' + (days < 0 ? '已到期' : '剩余 ' + days + ' 天') + '）');
  }
  return lines.join('\n');
}
