// The header chip that tells whether the cloud service and its workers are healthy; its dialog
// lists every component and gives administrators restart and clean-up actions.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { App as AntApp, Button, Modal, Space, Tag, Tooltip } from 'antd';
import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  DashboardOutlined,
  ExclamationCircleOutlined,
} from '@ant-design/icons';
import { apiClient, detailText } from './apiClient';
import { useStore } from './store';
import { useEffectAfterFirstPaint } from './afterFirstPaint';
import { useOpenedOnce } from './deferred';

import { getSystemStatus, type CheckStatus, type StatusCheck, type SystemStatusAnswer } from '../services/system/systemStatus';

// The status record is shared with the system status page.
export type { CheckStatus, StatusCheck, SystemStatusAnswer };

export const STATUS_LOOK: Record<CheckStatus, { tag: string; label: string; dot: string; background: string; border: string; text: string }> = {
  ok: { tag: 'success', label: '系统正常', dot: '#52c41a', background: '#f6ffed', border: '#b7eb8f', text: '#389e0d' },
  warn: { tag: 'warning', label: '系统需注意', dot: '#faad14', background: '#fffbe6', border: '#ffe58f', text: '#d48806' },
  error: { tag: 'error', label: '系统异常', dot: '#ff4d4f', background: '#fff1f0', border: '#ffa39e', text: '#cf1322' },
};

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** A storage size with its unit: a byte count (or a bare number text) becomes "0 B", "1.5 MB";
 *  a text that already carries a unit stays as written. */
export function sizeText(value: unknown): string {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text && !/^\d+(\.\d+)?$/.test(text)) return text;
  let n = typeof value === 'number' ? value : Number(text || 0);
  if (!Number.isFinite(n) || n < 0) n = 0;
  let unit = 0;
  while (n >= 1024 && unit < SIZE_UNITS.length - 1) {
    n /= 1024;
    unit++;
  }
  return (unit === 0 ? String(Math.round(n)) : String(Math.round(n * 10) / 10)) + ' ' + SIZE_UNITS[unit];
}

export function lookOf(status: unknown): (typeof STATUS_LOOK)[CheckStatus] {
  return status === 'ok' || status === 'warn' || status === 'error' ? STATUS_LOOK[status] : STATUS_LOOK.error;
}

export function isQueueFailure(check: StatusCheck | undefined): boolean {
  if (!check) return false;
  if (check.status === 'error') return true;
  const message = check.message ?? '';
  return check.status === 'warn' && (message.includes('无活跃') || message.includes('检测失败'));
}

const PROVIDER_TITLES: Record<string, string> = {
  '服务商 GSRAI': '服务G',
  '服务商 GPT (魔因)': '服务M',
  '服务商 腾讯云 COS': '云COS',
};

export function checkTitle(name: string, check: StatusCheck): string {
  const label = check.label ?? name;
  if (name.startsWith('provider_') && PROVIDER_TITLES[label]) return PROVIDER_TITLES[label];
  return label;
}

/** Chip state: the answer's overall, else error after a failed fetch, else warn. */
export function chipState(status: SystemStatusAnswer | null, error: string | null): string {
  if (status?.overall) return status.overall;
  if (error) return 'error';
  return 'warn';
}

export function chipText(status: SystemStatusAnswer | null, error: string | null): string {
  const state = chipState(status, error);
  const look = lookOf(state);
  if (look === STATUS_LOOK.error && isQueueFailure(status?.checks?.celery)) return '⚠ 系统·任务队列离线';
  return look.label;
}

interface ComponentAction {
  button: string;
  title: string;
  content: string;
  confirm: string;
  kind: 'restart' | 'clear';
  target: string;
  label?: string;
}

const COMPONENT_ACTIONS: Record<string, ComponentAction> = {
  database: { button: '重启', title: '确认重启 MySQL？', content: '数据库重启期间服务会短暂不可用（1-2秒），已有连接会自动重连。', confirm: '确认重启', kind: 'restart', target: 'mysql', label: '数据库 (MySQL)' },
  redis: { button: '清空', title: '确认清空 Redis 缓存？', content: '所有用户会话将失效，需重新登录。任务队列不受影响。', confirm: '确认清空', kind: 'clear', target: 'redis-cache' },
  celery: { button: '重启', title: '确认重启 Celery Worker？', content: '将终止所有 Worker 进程并重新启动，正在执行的任务会失败。', confirm: '确认重启', kind: 'restart', target: 'celery', label: '任务队列 (Celery)' },
  beat: { button: '重启', title: '确认重启 Beat 调度器？', content: '将终止 Beat 进程并重新启动，任务调度会短暂中断。', confirm: '确认重启', kind: 'restart', target: 'beat', label: '任务调度器 (Beat)' },
  async_submitter: { button: '重启', title: '确认重启 AsyncSubmitter？', content: '将终止 AsyncSubmitter 进程并重新启动，正在处理的 GSRAI G系列任务会中断。', confirm: '确认重启', kind: 'restart', target: 'async-submitter', label: '异步提交器 (AsyncSubmitter)' },
  backend: { button: '重启', title: '确认重启后端服务？', content: '将触发后端热重启，服务会短暂不可用（1-2秒）。', confirm: '确认重启', kind: 'restart', target: 'backend', label: '后端服务' },
  disk: { button: '一键清理', title: '确认一键清理垃圾？', content: '将清理：孤儿 Prisma 引擎进程、超过2小时未写入的旧日志、超过7天的归档文件、Prisma 临时缓存、/tmp 临时文件。', confirm: '确认清理', kind: 'clear', target: 'garbage' },
  cos_garbage: { button: '清理', title: '确认清理 COS 临时垃圾？', content: '只清理 materials/、inpaint-mask/、reference-images/ 中未被 Material/Aitask 引用的对象；updates/ 软件包不会被自动清理。', confirm: '确认清理', kind: 'clear', target: 'cos-garbage' },
};

const CLEAR_TEXTS: Record<string, { ok: string; fail: string; refetchMs: number }> = {
  'redis-cache': { ok: 'Redis 缓存已清空', fail: '清空失败', refetchMs: 2000 },
  garbage: { ok: '清理完成', fail: '清理失败', refetchMs: 3000 },
  'cos-garbage': { ok: 'COS 垃圾清理完成', fail: 'COS 垃圾清理失败', refetchMs: 3000 },
};

function statusIcon(status: unknown, color: string): ReactNode {
  if (status === 'ok') return <CheckCircleOutlined style={{ color }} />;
  if (status === 'warn') return <ExclamationCircleOutlined style={{ color }} />;
  return <CloseCircleOutlined style={{ color }} />;
}

const BLINK_STYLE_ID = 'system-status-blink';
function ensureBlinkStyle() {
  if (typeof document === 'undefined' || document.getElementById(BLINK_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = BLINK_STYLE_ID;
  style.textContent = '@keyframes systemStatusBlink { 0%, 100% { opacity: 1; } 50% { opacity: 0.6; } }';
  document.head.appendChild(style);
}

export function SystemStatusBadge() {
  const { modal } = AntApp.useApp();
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const [open, setOpen] = useState(false);
  const [status, setStatus] = useState<SystemStatusAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [busyAction, setBusyAction] = useState<string | null>(null);
  const warnedQueue = useRef(false);
  const mounted = useRef(true);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  useEffect(() => {
    ensureBlinkStyle();
    mounted.current = true;
    return () => {
      mounted.current = false;
      timers.current.forEach(clearTimeout);
    };
  }, []);

  const fetchStatus = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      const answer = await getSystemStatus();
      if (!mounted.current) return;
      setStatus(answer);
      if (!warnedQueue.current && answer?.celery_mode === 'celery' && isQueueFailure(answer.checks?.celery)) {
        warnedQueue.current = true;
        modal.warning({
          title: '⚠️ 任务调度器异常',
          width: 480,
          okText: '我知道了',
          content: (
            <div>
              <div style={{ color: '#cf1322', fontWeight: 'bold' }}>Celery Worker 无响应</div>
              <div>{answer.checks?.celery?.message}</div>
              <div style={{ color: '#8c8c8c' }}>
                当前提交的任何绘图任务将无法被执行，任务状态会永远停留在"等待中"。
                <br />
                请重启 Celery Worker 或联系管理员处理。
              </div>
            </div>
          ),
        });
      }
    } catch (e) {
      if (!mounted.current) return;
      setError(e instanceof Error && e.message ? e.message : '获取状态失败');
      setStatus(null);
    } finally {
      if (mounted.current) setLoading(false);
    }
  }, [modal]);

  // One reading per sign-in (also a session kept across a restart), so the chip shows what the
  // service says rather than a warning nobody has checked. The header is mounted before sign-in,
  // so the reading waits for the token; after it, the chip reads again only when the dialog asks.
  const token = useStore((s) => s.token);
  const readFor = useRef<string | null>(null);
  useEffectAfterFirstPaint(() => {
    if (!token) {
      readFor.current = null;
      setStatus(null);
      setError(null);
      return;
    }
    if (readFor.current === token) return;
    readFor.current = token;
    void fetchStatus();
  }, [token, fetchStatus]);

  const refetchLater = (ms: number) => {
    timers.current.push(setTimeout(() => void fetchStatus(), ms));
  };

  const runAction = async (key: string, kind: 'restart' | 'clear', target: string, label?: string) => {
    if (busyAction) return;
    setBusyAction(key);
    try {
      const answer = await apiClient.post<{ success?: boolean; message?: string }>(`/system/${kind}/${target}`);
      if (kind === 'restart' && target === 'all') {
        if (answer?.success) modal.success({ title: '后台服务重启中', content: answer.message || '约 10-15 秒后完成，稍后自动刷新状态', okText: '关闭' });
        else modal.error({ title: '重启失败', content: answer?.message || '未知错误', okText: '关闭' });
        refetchLater(15000);
      } else if (kind === 'restart') {
        if (answer?.success) modal.success({ title: `${label} 重启请求已发送`, content: answer.message, okText: '关闭' });
        else modal.error({ title: `${label} 重启失败`, content: answer?.message || '未知错误', okText: '关闭' });
        refetchLater(2000);
      } else {
        const texts = CLEAR_TEXTS[target];
        if (answer?.success) modal.success({ title: texts.ok, content: answer.message, okText: '关闭' });
        else modal.error({ title: texts.fail, content: answer?.message || '未知错误', okText: '关闭' });
        refetchLater(texts.refetchMs);
      }
    } catch (e) {
      const title = kind === 'restart' ? (target === 'all' ? '重启失败' : `${label} 重启失败`) : CLEAR_TEXTS[target].fail;
      modal.error({ title, content: detailText(e, '请求失败'), okText: '关闭' });
      refetchLater(target === 'all' ? 15000 : kind === 'clear' ? CLEAR_TEXTS[target].refetchMs : 2000);
    } finally {
      if (mounted.current) setBusyAction(null);
    }
  };

  const confirmAction = (key: string, action: { title: string; content: string; confirm: string; kind: 'restart' | 'clear'; target: string; label?: string }) => {
    modal.confirm({
      title: action.title,
      content: action.content,
      okText: action.confirm,
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: () => {
        void runAction(key, action.kind, action.target, action.label);
      },
    });
  };

  const state = chipState(status, error);
  const look = lookOf(state);
  const isError = look === STATUS_LOOK.error;
  const queueFailure = status?.celery_mode === 'celery' && isQueueFailure(status?.checks?.celery);
  const chipStyle: CSSProperties = {
    height: 28,
    borderRadius: 14,
    padding: '0 12px',
    display: 'inline-flex',
    alignItems: 'center',
    gap: 6,
    cursor: 'pointer',
    background: look.background,
    border: `1px solid ${look.border}`,
    color: look.text,
    fontSize: isError ? 14 : 13,
    fontWeight: isError ? 'bold' : 'normal',
    animation: isError ? 'systemStatusBlink 1.5s infinite' : undefined,
    userSelect: 'none',
  };

  const openDialog = () => {
    setOpen(true);
    void fetchStatus();
  };

  const checks = Object.entries(status?.checks ?? {});
  const dialogShown = useOpenedOnce(open);

  return (
    <>
      <Tooltip title={'系统状态: ' + (status?.summary || error || '无法获取') + '（点击查看详情）'}>
        <span style={chipStyle} onClick={openDialog} data-testid="system-status-chip">
          <span style={{ width: 8, height: 8, borderRadius: 4, background: look.dot, display: 'inline-block' }} />
          {chipText(status, error)}
        </span>
      </Tooltip>
      {dialogShown && (
        <Modal
          open={open}
          width={620}
          onCancel={() => setOpen(false)}
          title={
            <Space>
              <DashboardOutlined />
              <span>系统状态</span>
              <Tag color={look.tag}>{look.label}</Tag>
              {status && <span style={{ fontSize: 12, color: '#8c8c8c' }}>{'任务模式: ' + (status.celery_mode === 'celery' ? 'Celery 远程队列' : '本地异步')}</span>}
            </Space>
          }
          footer={
            <Space>
              {isAdmin && (
                <Button
                  danger
                  loading={busyAction === 'all'}
                  onClick={() =>
                    confirmAction('all', {
                      title: '确认重启后台？',
                      content: '将依次重启：beat → workers → async-submitter → ambercove，期间所有服务中断约 10-15 秒。',
                      confirm: '确认重启',
                      kind: 'restart',
                      target: 'all',
                    })
                  }
                >
                  重启后台
                </Button>
              )}
              <Button loading={loading} onClick={() => void fetchStatus()}>
                刷新
              </Button>
              <Button type="primary" onClick={() => setOpen(false)}>
                关闭
              </Button>
            </Space>
          }
        >
          {queueFailure && (
            <div style={{ background: '#fff1f0', border: '1px solid #ffa39e', borderRadius: 6, padding: 12, marginBottom: 12, color: '#cf1322' }}>
              <div style={{ fontWeight: 'bold' }}>⚠ 任务调度器异常</div>
              <div>{status?.checks?.celery?.message}</div>
              <div>所有绘图/生成任务将无法被处理，提交后会永久停留在"等待中"。请重启 Celery Worker。</div>
            </div>
          )}
          {!status && error && (
            <div style={{ color: '#cf1322' }}>
              <div>无法获取系统状态</div>
              <div>{error}</div>
            </div>
          )}
          {!status && !error && loading && <div>正在检测系统状态...</div>}
          {checks.map(([name, check]) => {
            const failure = name === 'celery' && isQueueFailure(check);
            const checkLook = lookOf(check.status);
            const action = COMPONENT_ACTIONS[name];
            return (
              <div
                key={name}
                style={{
                  borderLeft: `4px solid ${failure ? '#ff4d4f' : checkLook.dot}`,
                  background: failure ? '#fff1f0' : undefined,
                  padding: '8px 12px',
                  marginBottom: 8,
                }}
              >
                <Space wrap>
                  {statusIcon(check.status, checkLook.dot)}
                  <strong>{checkTitle(name, check)}</strong>
                  <Tag color={failure ? 'error' : checkLook.tag}>{failure ? '⚠ 离线' : checkLook.label}</Tag>
                  {typeof check.latency_ms === 'number' && <span style={{ color: '#8c8c8c' }}>{check.latency_ms + 'ms'}</span>}
                  {isAdmin && action && (
                    <Button size="small" danger loading={busyAction === name} onClick={() => confirmAction(name, action)}>
                      {action.button}
                    </Button>
                  )}
                </Space>
                <div style={{ color: '#595959', fontSize: 12, marginTop: 4 }}>
                  {failure ? '⚠ Celery Worker 无响应，所有绘图任务将无法被执行。请立即重启 Worker。' : check.message}
                </div>
                {Array.isArray(check.workers) && check.workers.length > 0 && (
                  <div style={{ marginTop: 4 }}>
                    {check.workers.map((w) => (
                      <Tag color="blue" key={w.name}>
                        {w.name + ' (' + w.active_tasks + ' 任务中)'}
                      </Tag>
                    ))}
                  </div>
                )}
                {Array.isArray(check.providers) &&
                  check.providers.map((p) => (
                    <div key={p.name} style={{ fontSize: 12, marginTop: 4 }}>
                      <Tag color={p.status === 'ok' ? 'success' : 'warning'}>{p.name}</Tag>
                      {p.message || '已配置'}
                      {Array.isArray(p.models) && p.models.length > 0 ? ' (' + p.models.join(', ') + ')' : ''}
                    </div>
                  ))}
                {name === 'cos_garbage' && (
                  <div style={{ fontSize: 12, marginTop: 4 }}>
                    <div>{'Bucket: ' + (check.bucket || '—') + ' / ' + (check.region || '—')}</div>
                    <div>
                      {'可清理: ' + (check.garbage_objects ?? 0) + ' 个 / ' + sizeText(check.garbage_size) + '；仍被引用: ' + (check.referenced_temp_objects ?? 0) + ' 个'}
                    </div>
                    {(check.prefixes ?? []).slice(0, 3).map((p) => (
                      <div key={p.prefix}>{p.prefix + ': ' + (p.garbage_objects ?? 0) + ' 个 / ' + sizeText(p.garbage_size)}</div>
                    ))}
                    <div>updates/ 软件包不自动清理</div>
                  </div>
                )}
              </div>
            );
          })}
        </Modal>
      )}
    </>
  );
}

export default SystemStatusBadge;
