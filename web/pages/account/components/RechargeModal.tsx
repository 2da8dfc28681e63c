// The recharge dialog: plans and resource packs for sale, the order, its QR code, and the notice of
// payment over the payment channel (with polling of the order list when the channel is down).
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  Alert,
  App as AntApp,
  Button,
  Card,
  Checkbox,
  Col,
  Descriptions,
  Empty,
  InputNumber,
  Modal,
  Radio,
  Row,
  Space,
  Spin,
  Tag,
  Typography,
} from 'antd';
import { AlipayCircleOutlined, WechatOutlined } from '@ant-design/icons';
import { getServiceAddress } from '../../../shell/settings';
import {
  createOrder,
  getGatewayType,
  getOrderQr,
  getPlans,
  listOrders,
  type SubscriptionPlan,
} from '../accountApi';
import {
  discountText,
  isPaidMessage,
  isTopupPlan,
  isYearlyPlan,
  methodLabel,
  numberOrNull,
  parseRechargeOptions,
  paymentSocketUrl,
  planTotal,
  planTypeTag,
  topupConfigErrors,
  topupPay,
  topupPoints,
} from '../recharge';
import { serviceDetail } from '../../admin/adminApi';
import { formatPoints } from '../../../shell/pointsFormat';

export interface RechargeModalProps {
  visible: boolean;
  onClose: () => void;
  onSuccess?: () => void;
}

export interface PendingPayment {
  orderId: number;
  orderNo: string;
  qrUrl: string;
  payUrl: string;
  gatewayMode: string;
  amount: number;
  pointsAward: number;
}

const POLL_MS = 5000;
const POLL_LIMIT_MS = 300000;
const CLOSE_AFTER_PAID_MS = 1500;

export function RechargeModal({ visible, onClose, onSuccess }: RechargeModalProps) {
  const { message } = AntApp.useApp();
  const [plans, setPlans] = useState<SubscriptionPlan[]>([]);
  const [loading, setLoading] = useState(false);
  const [gateway, setGateway] = useState('wechat');
  const [selected, setSelected] = useState<SubscriptionPlan | null>(null);
  const [amount, setAmount] = useState<number | null>(null);
  const [quantity, setQuantity] = useState(1);
  const [method, setMethod] = useState<'wechat' | 'alipay'>('wechat');
  const [discountOn, setDiscountOn] = useState(true);
  const [buying, setBuying] = useState(false);
  const [pending, setPending] = useState<PendingPayment | null>(null);
  const [payState, setPayState] = useState<'PENDING' | 'PAID'>('PENDING');

  const paidFor = useRef<string | null>(null);
  const socketRef = useRef<WebSocket | null>(null);
  const pollTimer = useRef<ReturnType<typeof setInterval> | null>(null);
  const pollStop = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onSuccessRef = useRef(onSuccess);
  const onCloseRef = useRef(onClose);
  onSuccessRef.current = onSuccess;
  onCloseRef.current = onClose;

  const stopPolling = useCallback(() => {
    if (pollTimer.current) clearInterval(pollTimer.current);
    if (pollStop.current) clearTimeout(pollStop.current);
    pollTimer.current = null;
    pollStop.current = null;
  }, []);

  const closeSocket = useCallback(() => {
    const ws = socketRef.current;
    socketRef.current = null;
    if (ws) {
      ws.onmessage = null;
      ws.onerror = null;
      ws.onclose = null;
      try {
        ws.close();
      } catch {
        /* already closed */
      }
    }
  }, []);

  const resetAll = useCallback(() => {
    setSelected(null);
    setAmount(null);
    setQuantity(1);
    setMethod('wechat');
    setDiscountOn(true);
    setPending(null);
    setPayState('PENDING');
    paidFor.current = null;
  }, []);

  // Opening: fresh plans and gateway, nothing chosen.
  useEffect(() => {
    if (!visible) return;
    resetAll();
    let alive = true;
    setLoading(true);
    getPlans()
      .then((list) => {
        if (alive) setPlans(list.filter((p) => p && p.isActive !== false));
      })
      .catch(() => {
        if (alive) message.error('加载套餐列表失败');
      })
      .finally(() => {
        if (alive) setLoading(false);
      });
    getGatewayType().then((g) => {
      if (alive) setGateway(g);
    });
    return () => {
      alive = false;
    };
  }, [visible, message, resetAll]);

  const markPaid = useCallback(
    (orderNo: string) => {
      if (paidFor.current === orderNo) return;
      paidFor.current = orderNo;
      stopPolling();
      closeSocket();
      setPayState('PAID');
      message.success('付款已到账！订阅/资源包已开通 🎉');
      onSuccessRef.current?.();
      closeTimer.current = setTimeout(() => {
        closeTimer.current = null;
        resetAll();
        onCloseRef.current();
      }, CLOSE_AFTER_PAID_MS);
    },
    [closeSocket, message, resetAll, stopPolling],
  );

  // The channel for the pending order; the order list is polled once the channel fails.
  useEffect(() => {
    if (!visible || !pending) return;
    const { orderId, orderNo } = pending;
    let pollingStarted = false;
    const startPolling = () => {
      if (pollingStarted || paidFor.current === orderNo) return;
      pollingStarted = true;
      pollTimer.current = setInterval(async () => {
        try {
          const orders = await listOrders();
          const mine = orders.find((o) => o.id === orderId);
          if (mine?.status === 'PAID') markPaid(orderNo);
        } catch {
          /* next round */
        }
      }, POLL_MS);
      // Gives up quietly: the order stays pending in the dialog.
      pollStop.current = setTimeout(stopPolling, POLL_LIMIT_MS);
    };

    let ws: WebSocket;
    try {
      ws = new WebSocket(paymentSocketUrl(getServiceAddress(), orderNo));
    } catch {
      startPolling();
      return () => stopPolling();
    }
    socketRef.current = ws;
    ws.onmessage = (event) => {
      let data: unknown;
      try {
        data = JSON.parse(typeof event.data === 'string' ? event.data : String(event.data));
      } catch (error) {
        console.warn('[RechargeModal] WS 消息解析失败:', error);
        return;
      }
      if (isPaidMessage(data)) markPaid(orderNo);
    };
    ws.onerror = () => startPolling();
    ws.onclose = () => startPolling();
    return () => {
      closeSocket();
      stopPolling();
    };
  }, [visible, pending, markPaid, closeSocket, stopPolling]);

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const choose = (plan: SubscriptionPlan) => {
    if (pending && payState === 'PENDING') {
      // A new choice leaves the old order behind (its socket and polling end with it).
      setPending(null);
    }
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
    const only = plan.payType === 'wechat' || plan.payType === 'alipay' ? plan.payType : null;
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
      setPayState('PENDING');
      paidFor.current = null;
      setPending({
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

  const close = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    closeSocket();
    stopPolling();
    resetAll();
    onClose();
  };

  return (
    <Modal open={visible} onCancel={close} footer={null} width={1080} title="充值 / 购买套餐" destroyOnClose>
      <Spin spinning={loading}>
        {plans.length === 0 && !loading ? (
          <Empty description="暂无可购买的套餐" />
        ) : (
          <Row gutter={[12, 12]}>
            {plans.map((plan) => (
              <Col key={plan.id} xs={24} sm={12} lg={6}>
                <PlanCard plan={plan} selected={selected?.id === plan.id} onChoose={() => choose(plan)} />
              </Col>
            ))}
          </Row>
        )}
      </Spin>

      <Row gutter={16} style={{ marginTop: 16 }}>
        <Col xs={24} md={11}>
          {selected && (
            <Card size="small" title={selected.name}>
              {isTopupPlan(selected) ? (
                <TopupPanel
                  plan={selected}
                  amount={amount}
                  onAmount={setAmount}
                  discountOn={discountOn}
                  onDiscount={setDiscountOn}
                />
              ) : (
                <QuantityPanel plan={selected} quantity={quantity} onQuantity={setQuantity} />
              )}
              <MethodPanel plan={selected} method={method} onMethod={setMethod} gateway={gateway} />
              <Button type="primary" block loading={buying} onClick={() => void buy()} style={{ marginTop: 12 }}>
                立即购买
              </Button>
            </Card>
          )}
          {!selected && (
            <Button type="primary" block onClick={() => void buy()}>
              立即购买
            </Button>
          )}
        </Col>
        <Col xs={24} md={13}>
          <PaymentView plan={selected} pending={pending} payState={payState} />
        </Col>
      </Row>
    </Modal>
  );
}

function PlanCard({ plan, selected, onChoose }: { plan: SubscriptionPlan; selected: boolean; onChoose: () => void }) {
  const tag = planTypeTag(plan.planType);
  const topup = isTopupPlan(plan);
  const year = numberOrNull(plan.yearPrice);
  const points = numberOrNull(plan.includedPoints) ?? 0;
  const description = plan.description ?? '';
  return (
    <Card
      hoverable
      size="small"
      data-testid="plan-card"
      onClick={onChoose}
      style={{ height: '100%', borderColor: selected ? '#1677ff' : undefined, boxShadow: selected ? '0 0 0 2px #91caff' : undefined }}
    >
      <Space size={4} wrap>
        <Tag color={tag.color}>{tag.label}</Tag>
        {plan.badge && <Tag color={plan.badgeColor || 'default'}>{plan.badge}</Tag>}
      </Space>
      <div style={{ fontWeight: 600, fontSize: 16, margin: '6px 0' }}>{plan.name}</div>
      <div style={{ fontSize: 18, color: '#cf1322', fontWeight: 600 }}>
        {topup ? '默认 ¥' + (numberOrNull(plan.defaultRecharge) ?? '自选') : '¥ ' + (plan.monthlyPrice ?? '0')}
      </div>
      {year != null && year > 0 && <div style={{ color: '#666' }}>年付 ¥ {plan.yearPrice}</div>}
      {topup && <div style={{ color: '#666' }}>自由充值 · 1元 = {numberOrNull(plan.pointsPerYuan) ?? 25} 珀币</div>}
      {points > 0 && <div style={{ color: '#389e0d' }}>赠送 {formatPoints(points)} 珀币</div>}
      {description && (
        <div style={{ color: '#999', fontSize: 12, marginTop: 4 }}>
          {description.length > 60 ? description.slice(0, 60) + '...' : description}
        </div>
      )}
    </Card>
  );
}

function TopupPanel({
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
  method: 'wechat' | 'alipay';
  onMethod: (m: 'wechat' | 'alipay') => void;
  gateway: string;
}) {
  const only = plan.payType === 'wechat' || plan.payType === 'alipay' ? plan.payType : null;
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

function PaymentView({
  plan,
  pending,
  payState,
}: {
  plan: SubscriptionPlan | null;
  pending: PendingPayment | null;
  payState: 'PENDING' | 'PAID';
}) {
  if (!pending) {
    return (
      <Card size="small" title={<Tag color="blue">扫码付款</Tag>}>
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={false} />
      </Card>
    );
  }
  const alipay = pending.gatewayMode === 'alipay_qr';
  const name = alipay ? '支付宝' : '微信';
  const qrMode = pending.gatewayMode === 'wechat_qr' || pending.gatewayMode === 'alipay_qr';
  const tag = planTypeTag(plan?.planType);
  return (
    <Card size="small" title={<Tag color={alipay ? 'blue' : 'green'}>{alipay ? '支付宝扫码' : '微信扫码'}</Tag>} data-testid="payment-view">
      <Row gutter={12}>
        {qrMode && (
          <Col span={12} style={{ textAlign: 'center' }}>
            <div style={{ fontSize: 28, color: alipay ? '#1677ff' : '#52c41a' }}>
              {alipay ? <AlipayCircleOutlined /> : <WechatOutlined />}
            </div>
            <div style={{ fontWeight: 600 }}>请用{name}扫码支付</div>
            <div style={{ color: '#888', fontSize: 12 }}>打开手机{name}扫一扫，扫描下方二维码</div>
            <div style={{ fontSize: 22, color: '#cf1322', fontWeight: 600, margin: '6px 0' }}>¥ {pending.amount.toFixed(2)}</div>
            {pending.qrUrl ? (
              <img src={pending.qrUrl} alt="支付二维码" style={{ maxWidth: 280, width: '100%' }} />
            ) : (
              <div style={{ padding: 24, color: '#999' }}>二维码加载中...</div>
            )}
            <div style={{ color: '#888', fontSize: 12 }}>支付完成后系统将自动到账，请稍候</div>
          </Col>
        )}
        <Col span={qrMode ? 12 : 24}>
          <Descriptions column={1} size="small">
            <Descriptions.Item label="套餐">{plan?.name ?? '-'}</Descriptions.Item>
            <Descriptions.Item label="类型">{tag.label}</Descriptions.Item>
            <Descriptions.Item label="订单号">#{pending.orderId}</Descriptions.Item>
            <Descriptions.Item label="赠送">{pending.pointsAward > 0 ? formatPoints(pending.pointsAward) + ' 珀币' : '无赠送'}</Descriptions.Item>
            <Descriptions.Item label="状态">
              <span data-testid="payment-state">
                {payState === 'PAID' ? <Tag color="success">已支付</Tag> : <Tag color="processing">等待支付</Tag>}
              </span>
            </Descriptions.Item>
          </Descriptions>
          {payState === 'PENDING' && (
            <div style={{ fontSize: 12, color: '#666', lineHeight: 1.8 }}>
              <div>使用说明：</div>
              <div>1. 打开{name}扫一扫，扫描左侧二维码</div>
              <div>2. 确认金额 ¥ {pending.amount.toFixed(2)} 后完成支付</div>
              <div>3. 支付完成后系统自动到账，无需联系管理员</div>
              <div>＊系统会自动检测支付结果（每5秒检查一次）</div>
            </div>
          )}
        </Col>
      </Row>
    </Card>
  );
}

export default RechargeModal;
