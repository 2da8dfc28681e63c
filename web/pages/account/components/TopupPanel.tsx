// The amount of a top-up plan: quick options, a custom amount, what is paid and the gift in
// points; a plan missing its options, discount or exchange rate says so instead.
import { Alert, Button, Checkbox, InputNumber, Space, Typography } from 'antd';
import type { SubscriptionPlan } from '../accountApi';
import { discountText, numberOrNull, parseRechargeOptions, topupPay, topupPoints } from '../recharge';
import { formatPoints } from '../../../shell/pointsFormat';

export function TopupPanel({
  plan,
  amount,
  onAmount,
  discountOn,
  onDiscount,
}: {
  plan: SubscriptionPlan;
  amount: number | null;
  onAmount: (n: number | null) => void;
  discountOn: boolean;
  onDiscount: (v: boolean) => void;
}) {
  const options = parseRechargeOptions(plan.rechargeOptions);
  const rate = numberOrNull(plan.discountRate);
  const ratio = numberOrNull(plan.pointsPerYuan);
  if (options.length === 0) {
    return (
      <Alert
        type="error"
        showIcon
        message="套餐配置错误"
        description="该资源包未配置充值金额选项(rechargeOptions),请联系管理员在后台配置后再购买"
      />
    );
  }
  if (rate === null || ratio === null) {
    return (
      <Alert
        type="error"
        showIcon
        message="套餐配置错误"
        description={rate === null ? '未配置优惠率(discountRate)' : '未配置珀币兑换率(pointsPerYuan)'}
      />
    );
  }
  const min = Math.min(...options);
  const value = amount ?? min;
  const pay = topupPay(value, rate, discountOn);
  const discounted = discountOn && rate > 0;
  return (
    <div>
      <div style={{ marginBottom: 8 }}>
        充值金额(快速选项) · 最低 ¥{min} · 优惠 {discountText(rate)}% · 1元 = {ratio} 珀币
      </div>
      <Space wrap style={{ marginBottom: 8 }}>
        {options.map((o) => (
          <Button key={o} type={amount === o ? 'primary' : 'default'} onClick={() => onAmount(o)}>
            ¥{o}
          </Button>
        ))}
      </Space>
      <div style={{ marginBottom: 8 }}>
        <InputNumber
          aria-label="自定义金额"
          min={min}
          max={99999}
          step={0.01}
          precision={2}
          value={amount}
          onChange={(v) => onAmount(v == null ? min : Number(v))}
          style={{ width: 180 }}
          addonBefore="¥"
        />
      </div>
      <div data-testid="topup-pay">
        实际支付: <Typography.Text strong>¥{pay.toFixed(2)}</Typography.Text>{' '}
        {discounted && <Typography.Text delete type="secondary">¥{value.toFixed(2)}</Typography.Text>}
      </div>
      <div data-testid="topup-points">赠送: {formatPoints(topupPoints(value, ratio))} 珀币</div>
      <Checkbox checked={discountOn} onChange={(e) => onDiscount(e.target.checked)} style={{ marginTop: 8 }}>
        使用套餐优惠(优惠 {discountText(rate)}%)
      </Checkbox>
    </div>
  );
}
