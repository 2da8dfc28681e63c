// The pending order of the recharge dialog and the notice of its payment: the payment channel,
// with polling of the order list once the channel fails; a paid order is announced once, then
// the dialog settles a moment later.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp } from 'antd';
import { getServiceAddress } from '../../shell/settings';
import { listOrders } from './accountApi';
import { isPaidMessage, paymentSocketUrl } from './recharge';

export interface PendingPayment {
  orderId: number;
  orderNo: string;
  qrUrl: string;
  payUrl: string;
  gatewayMode: string;
  amount: number;
  pointsAward: number;
}

export type PayState = 'PENDING' | 'PAID';

const POLL_MS = 5000;
const POLL_LIMIT_MS = 300000;
const CLOSE_AFTER_PAID_MS = 1500;

interface PaymentCallbacks {
  onSuccess?: () => void;
  /** After a paid order has been shown for a moment. */
  onSettled: () => void;
}

export function usePaymentWatch(visible: boolean, { onSuccess, onSettled }: PaymentCallbacks) {
  const { message } = AntApp.useApp();
  const [pending, setPending] = useState<PendingPayment | null>(null);
  const [payState, setPayState] = useState<PayState>('PENDING');

  const paidFor = useRef<string | null>(null);
  const socketRef = useRef<WebSocket | null>(null);
  const pollTimer = useRef<ReturnType<typeof setInterval> | null>(null);
  const pollStop = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onSuccessRef = useRef(onSuccess);
  const onSettledRef = useRef(onSettled);
  onSuccessRef.current = onSuccess;
  onSettledRef.current = onSettled;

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

  const reset = useCallback(() => {
    setPending(null);
    setPayState('PENDING');
    paidFor.current = null;
  }, []);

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
        onSettledRef.current();
      }, CLOSE_AFTER_PAID_MS);
    },
    [closeSocket, message, stopPolling],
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

  /** A new order to wait for, in place of any earlier one. */
  const begin = useCallback((payment: PendingPayment) => {
    setPayState('PENDING');
    paidFor.current = null;
    setPending(payment);
  }, []);

  /** Leaves the pending order behind: its channel and polling end with it. */
  const drop = useCallback(() => setPending(null), []);

  /** Ends everything still running: the settle timer, the channel and the polling. */
  const stop = useCallback(() => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    closeSocket();
    stopPolling();
  }, [closeSocket, stopPolling]);

  return { pending, payState, begin, drop, reset, stop };
}

export type PaymentWatch = ReturnType<typeof usePaymentWatch>;
