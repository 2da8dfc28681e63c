// The plans for sale and the payment gateway, fetched afresh each time the recharge dialog opens.
import { useEffect, useRef, useState } from 'react';
import { App as AntApp } from 'antd';
import { getGatewayType, getPlans, type SubscriptionPlan } from './accountApi';

/** `onOpen` runs first on each opening, so nothing of the last visit stays chosen. */
export function useRechargePlans(visible: boolean, onOpen: () => void) {
  const { message } = AntApp.useApp();
  const [plans, setPlans] = useState<SubscriptionPlan[]>([]);
  const [loading, setLoading] = useState(false);
  const [gateway, setGateway] = useState('wechat');
  const onOpenRef = useRef(onOpen);
  onOpenRef.current = onOpen;

  useEffect(() => {
    if (!visible) return;
    onOpenRef.current();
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
  }, [visible, message]);

  return { plans, loading, gateway };
}
