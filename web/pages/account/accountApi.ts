// Orders, plans, the subscription summary and the points ledger of the signed-in user.
import { apiClient } from '../../shell/apiClient';

export interface SubscriptionPlan {
  id: number;
  code?: string;
  name: string;
  description?: string;
  monthlyPrice?: string;
  yearPrice?: string | number | null;
  includedPoints?: number;
  planType?: string;
  payType?: 'wechat' | 'alipay' | 'both' | string;
  badge?: string;
  badgeColor?: string;
  sortOrder?: number;
  isActive?: boolean;
  wechatQrCode?: string;
  alipayQrCode?: string;
  rechargeOptions?: unknown;
  defaultRecharge?: number | string | null;
  minRecharge?: number | string | null;
  discountRate?: number | string | null;
  pointsPerYuan?: number | string | null;
  [key: string]: unknown;
}

export interface Order {
  id: number;
  orderNo: string;
  createdAt?: string;
  planType?: string;
  plan?: { name?: string } | null;
  planName?: string;
  planId?: number | null;
  amount?: number | string;
  pointsAward?: number;
  points?: number;
  paymentMethod?: string;
  status?: 'PAID' | 'PENDING' | 'CANCELLED' | string;
}

export interface CreateOrderArgs {
  planId: number;
  paymentMethod: 'wechat' | 'alipay';
  planType: 'topup' | 'year' | 'month';
  quantity?: number;
  amount?: number;
  useDefaultDiscount?: boolean;
}

export interface CreateOrderAnswer {
  pay_url?: string;
  qr_url?: string;
  gateway_mode?: string;
  order?: { id: number; orderNo: string };
  amount?: number;
  points_award?: number;
}

export interface SubscriptionSummary {
  success?: boolean;
  points_balance?: number;
  resource_pack?: number;
  total_earned?: number;
  monthly_info?: { monthly_quota?: number; monthly_consumed?: number; reset_date?: string | null };
  subscription?: {
    plan?: { name?: string };
    planName?: string;
    planType?: string;
    expires_display?: string;
    remaining_days?: number;
    expiresAt?: string;
    startedAt?: string;
    [key: string]: unknown;
  } | null;
}

export interface LedgerRow {
  id: number;
  createdAt: string;
  kind: 'confirmed' | 'pending' | 'refunded' | string;
  pointsCost?: number;
  pointsRefunded?: number;
  taskId?: number | null;
  taskType?: string;
  metadata?: string;
}

export async function getPlans(): Promise<SubscriptionPlan[]> {
  const answer = await apiClient.get<{ plans?: SubscriptionPlan[] }>('/orders/plans');
  return Array.isArray(answer?.plans) ? answer.plans : [];
}

/** "wechat" when the service names none or cannot be asked. */
export async function getGatewayType(): Promise<string> {
  try {
    const answer = await apiClient.get<{ gateway_type?: string }>('/orders/plans');
    return answer?.gateway_type || 'wechat';
  } catch {
    return 'wechat';
  }
}

export const createOrder = ({ quantity = 1, useDefaultDiscount = true, ...rest }: CreateOrderArgs) =>
  apiClient.post<CreateOrderAnswer>('/orders/create', { ...rest, quantity, useDefaultDiscount });

export const getOrderQr = (orderId: number) => apiClient.get<{ qr_url?: string }>('/orders/' + orderId + '/qr');

export async function listOrders(): Promise<Order[]> {
  const answer = await apiClient.get<{ orders?: Order[] }>('/orders/');
  return Array.isArray(answer?.orders) ? answer.orders : [];
}

export const getMySubscription = () => apiClient.get<SubscriptionSummary>('/orders/my-subscription');

export const getBillingRecords = () =>
  apiClient.get<{ success?: boolean; records?: LedgerRow[] }>('/usage/billing-records?limit=50');
