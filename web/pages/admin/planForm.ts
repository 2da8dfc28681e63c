// The plan form's values turned into the record the service stores.
import { parseRechargeOptions } from '../account/recharge';

export interface PlanFormValues {
  name: string;
  code?: string;
  planType: 'monthly' | 'yearly' | 'topup' | string;
  payType: 'wechat' | 'alipay' | 'both' | string;
  monthlyPrice?: string;
  yearPrice?: string;
  includedPoints?: number | null;
  description?: string;
  badge?: string;
  badgeColor?: string;
  sortOrder?: number | null;
  isActive?: boolean;
  wechatQrCode?: string;
  alipayQrCode?: string;
  rechargeOptionsText?: string;
  defaultRecharge?: number | null;
  minRecharge?: number | null;
  discountRate?: number | null;
  pointsPerYuan?: number | null;
}

export const NEW_PLAN_DEFAULTS: PlanFormValues = {
  name: '',
  code: '',
  planType: 'monthly',
  payType: 'wechat',
  monthlyPrice: '99.00',
  yearPrice: '',
  includedPoints: 1000,
  isActive: true,
  sortOrder: 0,
  rechargeOptionsText: '100,200,500,800,1000',
  defaultRecharge: 100,
  minRecharge: 100,
  discountRate: 0.01,
  pointsPerYuan: 25,
};

export const PRICE_PATTERN = /^\d+(\.\d{1,2})?$/;

const isPack = (planType: string) => planType === 'topup' || planType === 'resource_pack';

/** The record to send: prices as text or absent, packs without prices and with their options. */
export function planPayload(v: PlanFormValues, creating: boolean): Record<string, unknown> {
  const text = (s: string | undefined) => (s && s.trim() ? s.trim() : undefined);
  const out: Record<string, unknown> = {
    name: v.name.trim(),
    planType: v.planType,
    payType: v.payType,
    description: v.description ?? '',
    badge: v.badge ?? '',
    badgeColor: v.badgeColor ?? 'default',
    sortOrder: v.sortOrder ?? 0,
    isActive: v.isActive !== false,
    wechatQrCode: v.wechatQrCode ?? '',
    alipayQrCode: v.alipayQrCode ?? '',
  };
  if (creating && text(v.code)) out.code = text(v.code);
  if (isPack(v.planType)) {
    out.includedPoints = 0;
    out.rechargeOptions = parseRechargeOptions(v.rechargeOptionsText ?? '');
    out.defaultRecharge = v.defaultRecharge ?? null;
    out.minRecharge = v.minRecharge ?? null;
    out.discountRate = v.discountRate ?? null;
    out.pointsPerYuan = v.pointsPerYuan ?? null;
  } else {
    const monthly = text(v.monthlyPrice);
    const yearly = text(v.yearPrice);
    if (monthly !== undefined) out.monthlyPrice = monthly;
    if (yearly !== undefined) out.yearPrice = yearly;
    out.includedPoints = v.includedPoints ?? 0;
  }
  return out;
}

/** "<field path joined by ' > '>: <first error>" of a failed form check. */
export function validationText(info: unknown): string | null {
  const fields = (info as { errorFields?: Array<{ name: Array<string | number>; errors: string[] }> })?.errorFields;
  if (!Array.isArray(fields) || fields.length === 0) return null;
  const first = fields[0];
  return first.name.join(' > ') + ': ' + (first.errors[0] ?? '');
}
