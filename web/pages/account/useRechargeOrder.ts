// The order being put together in the recharge dialog: the chosen plan, amount or quantity,
// payment method and discount, and placing the order (checked first against the plan's setup).
import { useCallback, useState } from 'react';
import { App as AntApp } from 'antd';
import { serviceDetail } from '../admin/adminApi';
import { createOrder, getOrderQr, type SubscriptionPlan } from './accountApi';
import {
  isTopupPlan,
  isYearlyPlan,
  methodLabel,
  numberOrNull,
  onlyMethod,
  parseRechargeOptions,
  topupConfigErrors,
  type PayMethod,
} from './recharge';
import type { PaymentWatch } from './usePaymentWatch';

export function useRechargeOrder(payment: Pick<PaymentWatch, 'pending' | 'payState' | 'begin' | 'drop'>) {
  const { message } = AntApp.useApp();
  const [selected, setSelected] = useState<SubscriptionPlan | null>(null);
  const [amount, setAmount] = useState<number | null>(null);
  const [quantity, setQuantity] = useState(1);
  const [method, setMethod] = useState<PayMethod>('wechat');
  const [discountOn, setDiscountOn] = useState(true);
  const [buying, setBuying] = useState(false);

  const clear = useCallback(() => {
    setSelected(null);
    setAmount(null);
    setQuantity(1);
    setMethod('wechat');
    setDiscountOn(true);
  }, []);

  const choose = (plan: SubscriptionPlan) => {
    // A new choice leaves the old order behind.
    if (payment.pending && payment.payState === 'PENDING') payment.drop();
    setSelected(plan);
    const options = parseRechargeOptions(plan.rechargeOptions);
    const def = numberOrNull(plan.defaultRecharge);
    setAmount(def ?? (isTopupPlan(plan) && options.length ? options[0] : null));
    setQuantity(1);
    setMethod(plan.payType === 'alipay' ? 'alipay' : 'wechat');
    setDiscountOn(true);
  };

  const buy = async () => {
    const plan = selected;
    if (!plan) {
      message.warning('请先选择套餐');
      return;
    }
    const only = onlyMethod(plan);
    if (only && only !== method) {
      message.warning('该套餐仅支持' + methodLabel(only) + '支付，请切换支付方式');
      return;
    }
    const topup = isTopupPlan(plan);
    if (topup) {
      const faults = topupConfigErrors(plan);
      if (faults.options) return void message.error('套餐配置错误: 未配置充值金额选项(rechargeOptions),请联系管理员');
      if (faults.rate) return void message.error('套餐配置错误: 未配置优惠率(discountRate),请联系管理员');
      if (faults.ratio) return void message.error('套餐配置错误: 未配置珀币兑换率(pointsPerYuan),请联系管理员');
      if (amount == null || !(amount > 0)) return void message.warning('请选择或输入正确的充值金额');
    }
    setBuying(true);
    try {
      const answer = await createOrder({
        planId: plan.id,
        paymentMethod: method,
        planType: topup ? 'topup' : isYearlyPlan(plan) ? 'year' : 'month',
        quantity: topup ? 1 : quantity,
        amount: topup ? (amount as number) : undefined,
        useDefaultDiscount: discountOn,
      });
      const order = answer?.order;
      if (!order) throw new Error('no order');
      let qrUrl = answer.qr_url ?? '';
      if (!qrUrl && method !== 'alipay') {
        try {
          qrUrl = (await getOrderQr(order.id))?.qr_url ?? '';
        } catch {
          qrUrl = '';
        }
      }
      const answerAmount = numberOrNull(answer.amount);
      payment.begin({
        orderId: order.id,
        orderNo: order.orderNo,
        qrUrl,
        payUrl: answer.pay_url ?? '',
        gatewayMode: answer.gateway_mode || 'wechat_qr',
        amount: answerAmount ?? amount ?? numberOrNull(plan.monthlyPrice) ?? 0,
        pointsAward: numberOrNull(answer.points_award) ?? numberOrNull(plan.includedPoints) ?? 0,
      });
    } catch (error) {
      message.error(serviceDetail(error) || '订单创建失败');
    } finally {
      setBuying(false);
    }
  };

  return { selected, amount, setAmount, quantity, setQuantity, method, setMethod, discountOn, setDiscountOn, buying, clear, choose, buy };
}

export type RechargeOrder = ReturnType<typeof useRechargeOrder>;
