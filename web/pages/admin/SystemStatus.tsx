// "系统状态": the service's checks as cards, the cloud host's health, and the restarts and
// clean-ups an administrator runs on them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Alert, App as AntApp, Button, Result, Space, Spin, Tag, Typography } from 'antd';
import { getCloudHealth, getSystemStatus, runSystemAction, type CloudHealth, type SystemStatusAnswer } from '../../services/system/systemStatus';
import { refusalText } from './adminApi';
import { CheckCard } from './systemStatus/CheckCard';
import { CloudHealthCard } from './systemStatus/CloudHealthCard';
import { CHECK_ACTIONS, OVERALL_TAG, confirmationOf, orderedChecks } from './systemStatus/statusTexts';

export const RELOAD_AFTER_ACTION_MS = 3000;
export const RELOAD_AFTER_RESTART_ALL_MS = 15000;

export function SystemStatus() {
  const { modal } = AntApp.useApp();
  const [status, setStatus] = useState<SystemStatusAnswer | null>(null);
  const [health, setHealth] = useState<CloudHealth | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(false);
  const [alertOpen, setAlertOpen] = useState(true);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  const loadStatus = useCallback(async () => {
    setLoading(true);
    try {
      setStatus(await getSystemStatus());
      setError('');
    } catch (e) {
      setError(refusalText(e, '请求失败'));
    } finally {
      setLoading(false);
    }
  }, []);

  const loadHealth = useCallback(async () => {
    try {
      setHealth(await getCloudHealth());
    } catch {
      setHealth(null);
    }
  }, []);

  useEffect(() => {
    void loadStatus();
    void loadHealth();
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, [loadStatus, loadHealth]);

  const later = (ms: number, fn: () => void) => timers.current.push(setTimeout(fn, ms));

  const run = async (kind: 'restart' | 'clear', target: string) => {
    try {
      const answer = await runSystemAction(kind, target);
      if (!answer?.success) {
        modal.error({ title: '操作失败', content: answer?.message || '请求失败' });
        return;
      }
      later(RELOAD_AFTER_ACTION_MS, () => void loadStatus());
      if (target === 'all')
        later(RELOAD_AFTER_RESTART_ALL_MS, () => {
          void loadHealth();
          void loadStatus();
        });
    } catch (e) {
      modal.error({ title: '操作失败', content: refusalText(e, '请求失败') });
    }
  };

  const ask = (kind: 'restart' | 'clear', target: string, checkName?: string, from?: 'header' | 'banner') => {
    const c = confirmationOf(target, checkName ? status?.checks?.[checkName] : undefined, from);
    modal.confirm({
      title: c.title,
      content: <div>{c.lines.map((l, i) => <div key={i}>{l}</div>)}</div>,
      okText: '确认',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: () => void run(kind, target),
    });
  };

  const onCheckAction = (name: string) => {
    const a = CHECK_ACTIONS[name];
    if (a) ask(a.kind, a.target, name);
  };

  if (!status && loading) return <Spin style={{ display: 'block', margin: 80 }} />;
  if (!status && error) {
    return <Result status="error" title="获取系统状态失败" subTitle={error} extra={<Button onClick={() => void loadStatus()}>重试</Button>} />;
  }

  const overall = OVERALL_TAG[String(status?.overall)] ?? OVERALL_TAG.error;
  const checks = orderedChecks(status?.checks);
  const stuck = status?.checks?.stuck_tasks;

  return (
    <div style={{ padding: 24 }}>
      <Typography.Paragraph type="secondary">
        全量重启云端后台：beat → workers → async-submitter → ambercove（约 10-15 秒）
        <Button size="small" danger style={{ marginLeft: 8 }} onClick={() => ask('restart', 'all', undefined, 'banner')}>重启后台</Button>
      </Typography.Paragraph>
      <Space style={{ width: '100%', justifyContent: 'space-between', marginBottom: 16 }}>
        <Space>
          <Typography.Title level={3} style={{ margin: 0 }}>系统状态</Typography.Title>
          <Tag color={overall.color}>{overall.text}</Tag>
          <span>{status?.summary}</span>
        </Space>
        <Space>
          <Button danger onClick={() => ask('restart', 'all', undefined, 'header')}>琥珀舟重启</Button>
          <Button loading={loading} onClick={() => (void loadStatus(), void loadHealth())}>刷新</Button>
        </Space>
      </Space>
      {(status?.overall === 'warn' || status?.overall === 'error') && alertOpen && (
        <Alert type={status.overall === 'error' ? 'error' : 'warning'} message={status.summary} closable onClose={() => setAlertOpen(false)} style={{ marginBottom: 16 }} />
      )}
      {health && <CloudHealthCard health={health} onRefresh={() => void loadHealth()} />}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(420px, 1fr))', gap: 16 }}>
        {checks.map(([name, check]) => (
          <CheckCard key={name} name={name} check={check} onAction={CHECK_ACTIONS[name] ? onCheckAction : undefined} />
        ))}
        {stuck && <CheckCard name="stuck_tasks" check={{ label: '卡住任务', ...stuck }} onAction={onCheckAction} />}
      </div>
    </div>
  );
}

export default SystemStatus;
