// The payment side of the recharge dialog: the QR code of the pending order, its figures and
// whether it is paid yet.
import { Card, Col, Descriptions, Empty, Row, Tag } from 'antd';
import { AlipayCircleOutlined, WechatOutlined } from '@ant-design/icons';
import type { SubscriptionPlan } from '../accountApi';
import { planTypeTag } from '../recharge';
import type { PayState, PendingPayment } from '../usePaymentWatch';
import { formatPoints } from '../../../shell/pointsFormat';

export function PaymentView({
  plan,
  pending,
  payState,
}: {
  plan: SubscriptionPlan | null;
  pending: PendingPayment | null;
  payState: PayState;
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
