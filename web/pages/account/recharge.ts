// The arithmetic and wording of the recharge dialog, kept apart from the dialog so it can be checked.
import type { SubscriptionPlan } from './accountApi';

/** Options as a list, JSON text (decoded while still text), or a comma-separated list. */
export function parseRechargeOptions(value: unknown): number[] {
  const fromList = (list: unknown[]) =>
    list.map((v) => (typeof v === 'number' ? v : Number(String(v).trim()))).filter((n) => Number.isFinite(n) && n > 0);
  if (Array.isArray(value)) return fromList(value);
  if (typeof value === 'number') return value > 0 ? [value] : [];
  if (typeof value !== 'string' || !value.trim()) return [];
  let current: unknown = value;
  try {
    for (let i = 0; i < 5 && typeof current === 'string'; i += 1) current = JSON.parse(current);
    if (Array.isArray(current)) return fromList(current);
    if (typeof current === 'number' || typeof current === 'string') return fromList([current]);
  } catch {
    /* not JSON: read it as a comma-separated list */
  }
  return fromList(
    value
      .split(',')
      .map((part) => part.trim())
      .filter((part) => part !== '' && /^-?\d+(\.\d+)?$/.test(part)),
  );
}

export const PLAN_TYPE_TAGS: Record<string, { label: string; color: string }> = {
  resource_pack: { label: '资源包', color: 'orange' },
  topup: { label: '充值珀币', color: 'gold' },
  monthly: { label: '包月', color: 'blue' },
  yearly: { label: '包年', color: 'purple' },
  enterprise: { label: '企业', color: 'magenta' },
};

export function planTypeTag(planType: string | undefined): { label: string; color: string } {
  return PLAN_TYPE_TAGS[planType ?? ''] ?? PLAN_TYPE_TAGS.monthly;
}

export const isTopupPlan = (plan: SubscriptionPlan | null | undefined) =>
  plan?.planType === 'topup' || plan?.planType === 'resource_pack';

export const isYearlyPlan = (plan: SubscriptionPlan | null | undefined) => plan?.planType === 'yearly';

export function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

export const round2 = (n: number) => Math.round(n * 100) / 100;

/** What the user pays for a top-up amount. */
export function topupPay(amount: number, discountRate: number, discountOn: boolean): number {
  return discountOn ? round2(amount * (1 - discountRate)) : amount;
}

export const topupPoints = (amount: number, pointsPerYuan: number) => Math.round(amount * pointsPerYuan);

/** The discount as the share taken off the price ("10" for a rate of 0.1, when 90 % is paid), at
 *  most one decimal, so that "优惠 10%" reads as what the buyer saves. */
export const discountText = (rate: number) => String(Math.round(rate * 1000) / 10);

/** Price of a monthly or yearly plan for a quantity, with two decimals. */
export function planTotal(plan: SubscriptionPlan, quantity: number): string {
  const yearly = isYearlyPlan(plan);
  const unit = numberOrNull(yearly ? plan.yearPrice : plan.monthlyPrice) ?? numberOrNull(plan.monthlyPrice) ?? 0;
  return (unit * quantity).toFixed(2);
}

/** The three configuration faults of a top-up plan, as the panel names them. */
export function topupConfigErrors(plan: SubscriptionPlan): { options: boolean; rate: boolean; ratio: boolean } {
  return {
    options: parseRechargeOptions(plan.rechargeOptions).length === 0,
    rate: numberOrNull(plan.discountRate) === null,
    ratio: numberOrNull(plan.pointsPerYuan) === null,
  };
}

/** The payment channel's address for an order: ws(s) of the service address + the fixed path. */
export function paymentSocketUrl(serviceAddress: string, orderNo: string): string {
  const base = serviceAddress.replace(/\/+$/, '').replace(/\/api\/v\d+$/i, '').replace(/^http/i, 'ws');
  return base + '/api/v1/payment/ws/' + encodeURIComponent(orderNo);
}

/** A channel message that says the order is paid. */
export function isPaidMessage(message: unknown): boolean {
  const m = message as { type?: unknown; status?: unknown } | null;
  return m?.type === 'payment_paid' || m?.status === 'PAID';
}

export const methodLabel = (method: string) => (method === 'alipay' ? '支付宝' : '微信');

export type PayMethod = 'wechat' | 'alipay';

/** The one method a plan is sold for, or null when it takes both. */
export const onlyMethod = (plan: SubscriptionPlan): PayMethod | null =>
  plan.payType === 'wechat' || plan.payType === 'alipay' ? plan.payType : null;
