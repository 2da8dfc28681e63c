// The recharge dialog: plans and resource packs for sale, the order, its QR code, and the notice of
// payment over the payment channel (with polling of the order list when the channel is down).
import { useCallback } from 'react';
import { Col, Empty, Modal, Row, Spin } from 'antd';
import { usePaymentWatch } from '../usePaymentWatch';
import { useRechargeOrder } from '../useRechargeOrder';
import { useRechargePlans } from '../useRechargePlans';
import { OrderCard } from './OrderCard';
import { PaymentView } from './PaymentView';
import { PlanCard } from './PlanCard';

export type { PendingPayment } from '../usePaymentWatch';

export interface RechargeModalProps {
  visible: boolean;
  onClose: () => void;
  onSuccess?: () => void;
}

export function RechargeModal({ visible, onClose, onSuccess }: RechargeModalProps) {
  // A paid order closes the dialog a moment after it is announced.
  const payment = usePaymentWatch(visible, { onSuccess, onSettled: () => finish() });
  const order = useRechargeOrder(payment);
  const { clear } = order;
  const { reset } = payment;
  const resetAll = useCallback(() => {
    clear();
    reset();
  }, [clear, reset]);
  // Opening: fresh plans and gateway, nothing chosen.
  const { plans, loading, gateway } = useRechargePlans(visible, resetAll);

  function finish() {
    resetAll();
    onClose();
  }

  const close = () => {
    payment.stop();
    finish();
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
                <PlanCard plan={plan} selected={order.selected?.id === plan.id} onChoose={() => order.choose(plan)} />
              </Col>
            ))}
          </Row>
        )}
      </Spin>

      <Row gutter={16} style={{ marginTop: 16 }}>
        <Col xs={24} md={11}>
          <OrderCard order={order} gateway={gateway} />
        </Col>
        <Col xs={24} md={13}>
          <PaymentView plan={order.selected} pending={payment.pending} payState={payment.payState} />
        </Col>
      </Row>
    </Modal>
  );
}

export default RechargeModal;
