// The top-up dialog's form and its three requests: a resource-pack change, a subscription, and
// cancelling one. The form starts afresh for each account the dialog opens on.
import { useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi, serviceDetail } from '../adminApi';
import { adjustOutcomeText, adjustRequest, defaultAdjustRemark, packChange, packResult, subscriptionPreview, type PointAccount } from '../pointsAdmin';
import { nameOf } from './pointsView';

export type SubscriptionKind = 'monthly' | 'yearly';

export function useTopup(account: PointAccount | null, onDone: () => void) {
  const { message } = AntApp.useApp();
  const [change, setChange] = useState(0);
  const [result, setResult] = useState(0);
  const [kind, setKind] = useState<SubscriptionKind>('monthly');
  const [points, setPoints] = useState(0);
  const [count, setCount] = useState(1);
  // null until the administrator types one: the default then follows the sign of the change.
  const [remark, setRemark] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!account) return;
    setChange(0);
    setResult(account.resourcePack);
    setKind('monthly');
    setPoints(0);
    setCount(1);
    setRemark(null);
  }, [account]);

  const current = account?.resourcePack ?? 0;
  const preview = subscriptionPreview(kind, points, count);
  const remarkText = remark ?? (account ? defaultAdjustRemark(change, nameOf(account)) : '');

  // The change and the resulting pack follow each other.
  const editChange = (v: number | string | null) => {
    const c = Number(v) || 0;
    setChange(c);
    setResult(packResult(current, c));
  };
  const editResult = (v: number | string | null) => {
    const r = Math.max(0, Number(v) || 0);
    setResult(r);
    setChange(packChange(current, r));
  };
  const editPoints = (v: number | string | null) => setPoints(Math.max(0, Number(v) || 0));
  const editCount = (v: number | string | null) => setCount(Math.min(60, Math.max(1, Number(v) || 1)));

  const send = async (request: () => Promise<void>, failure: string) => {
    setBusy(true);
    try {
      await request();
      onDone();
    } catch (error) {
      message.error(serviceDetail(error) || failure);
    } finally {
      setBusy(false);
    }
  };

  const adjust = async () => {
    if (!account) return;
    if (change === 0) return void message.warning('请填写新增数量');
    await send(async () => {
      const body = adjustRequest(account.userId, change, remarkText);
      const answer = await adminApi.adjustPoints(body);
      message.success(adjustOutcomeText(body.action, body.amount, current, answer));
    }, '充值失败');
  };

  const subscribe = async () => {
    if (!account) return;
    if (!(points > 0)) return void message.warning('请填写月度珀币数量');
    await send(async () => {
      const answer = await adminApi.setSubscription({ userId: account.userId, action: 'add', amount: points, remark: preview.remark });
      message.success('包月/包年开通成功: 月度额度 ' + (answer?.monthlyQuota ?? points) + ' 珀币 × ' + count + (kind === 'yearly' ? '年' : '月'));
    }, '操作失败');
  };

  const cancelSubscription = async () => {
    if (!account) return;
    await send(async () => {
      await adminApi.setSubscription({ userId: account.userId, action: 'add', amount: 0, remark: 'cancel' });
      message.success('订阅已取消');
    }, '操作失败');
  };

  return {
    change,
    result,
    kind,
    setKind,
    points,
    count,
    busy,
    current,
    preview,
    remarkText,
    setRemark,
    editChange,
    editResult,
    editPoints,
    editCount,
    adjust,
    subscribe,
    cancelSubscription,
  };
}
