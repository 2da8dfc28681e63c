// The order side of the recharge dialog: the chosen plan's amount or quantity, the payment
// method, and the buy button (alone until a plan is chosen, when it asks for one).
import { Alert, Button, Card, InputNumber, Radio, Space, Tag, Typography } from 'antd';
import type { SubscriptionPlan } from '../accountApi';
import { isTopupPlan, isYearlyPlan, methodLabel, onlyMethod, planTotal, type PayMethod } from '../recharge';
import type { RechargeOrder } from '../useRechargeOrder';
import { TopupPanel } from './TopupPanel';

function QuantityPanel({ plan, quantity, onQuantity }: { plan: SubscriptionPlan; quantity: number; onQuantity: (n: number) => void }) {
  const yearly = isYearlyPlan(plan);
  return (
    <div>
      <Space>
        <span>{yearly ? '购买数量(单位: 年):' : '购买数量(单位: 月):'}</span>
        <InputNumber min={1} max={60} precision={0} value={quantity} onChange={(v) => onQuantity(Math.max(1, Number(v) || 1))} />
      </Space>
      <div style={{ marginTop: 8 }}>
        共 ¥{planTotal(plan, quantity)} <Typography.Text type="secondary">{yearly ? '每年续期' : '每月续期'}</Typography.Text>
      </div>
    </div>
  );
}

function MethodPanel({
  plan,
  method,
  onMethod,
  gateway,
}: {
  plan: SubscriptionPlan;
  method: PayMethod;
  onMethod: (m: PayMethod) => void;
  gateway: string;
}) {
  const only = onlyMethod(plan);
  return (
    <div style={{ marginTop: 12 }}>
      <Radio.Group value={method} onChange={(e) => onMethod(e.target.value)}>
        <Radio value="wechat" disabled={only === 'alipay'}>
          微信支付
        </Radio>
        <Radio value="alipay" disabled={only === 'wechat'}>
          支付宝
        </Radio>
      </Radio.Group>
      {only && (
        <div style={{ marginTop: 6 }}>
          <Tag color="blue">{only === 'wechat' ? '该套餐仅支持微信支付' : '该套餐仅支持支付宝支付'}</Tag>
          {only !== gateway && (
            <Alert
              style={{ marginTop: 6 }}
              type="warning"
              showIcon
              message={'当前系统网关(' + methodLabel(gateway) + ')与该套餐不匹配，下单可能失败'}
            />
          )}
        </div>
      )}
    </div>
  );
}

export function OrderCard({ order, gateway }: { order: RechargeOrder; gateway: string }) {
  const { selected } = order;
  if (!selected) {
    return (
      <Button type="primary" block onClick={() => void order.buy()}>
        立即购买
      </Button>
    );
  }
  return (
    <Card size="small" title={selected.name}>
      {isTopupPlan(selected) ? (
        <TopupPanel
          plan={selected}
          amount={order.amount}
          onAmount={order.setAmount}
          discountOn={order.discountOn}
          onDiscount={order.setDiscountOn}
        />
      ) : (
        <QuantityPanel plan={selected} quantity={order.quantity} onQuantity={order.setQuantity} />
      )}
      <MethodPanel plan={selected} method={order.method} onMethod={order.setMethod} gateway={gateway} />
      <Button type="primary" block loading={order.buying} onClick={() => void order.buy()} style={{ marginTop: 12 }}>
        立即购买
      </Button>
    </Card>
  );
}
