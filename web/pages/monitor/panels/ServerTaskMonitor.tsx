// "后台任务监控": a floating panel over the page with the service's task records, the user's own or,
// for administrators, those of all users. Dragged by its header, resized at its corner.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { App as AntApp, Button, Modal, Space, Spin, Switch, Table, Tag, Typography } from 'antd';
import { ClockCircleOutlined, CloseOutlined, SyncOutlined } from '@ant-design/icons';
import { useStore } from '../../../shell/store';
import { apiClient } from '../../../shell/apiClient';
import { getServiceAddress } from '../../../shell/settings';
import { getAdminRecentTasks, getTasks } from '../../../services/tasks/taskApi';
import type { AITask } from '../../../services/cloud/taskTypes';
import { refusalText } from '../../admin/adminApi';
import { chineseMonthToSecond, toDate } from '../../../shell/layout/dates';
import { serverStatusLabel, typeLabel } from '../monitorText';
import { recordedCost, retryLabel, useTaskRetry } from '../taskRetry';

const MIN_W = 400;
const MIN_H = 200;

function statusTag(status: string) {
  const text = serverStatusLabel(status);
  if (status === 'success') return <Tag color="success">{text}</Tag>;
  if (status === 'failed') return <Tag color="error">{text}</Tag>;
  if (status === 'running' || status === 'processing')
    return (
      <Tag color="processing" icon={<SyncOutlined spin />}>
        {text}
      </Tag>
    );
  if (status === 'queued' || status === 'pending')
    return (
      <Tag color="default" icon={<ClockCircleOutlined />}>
        {text}
      </Tag>
    );
  if (status === 'cancelled') return <Tag color="warning">{text}</Tag>;
  return <Tag>{text}</Tag>;
}

const when = (value: unknown) => {
  const d = toDate(value);
  return d ? chineseMonthToSecond(d) : '-';
};

export function ServerTaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  if (!open) return null;
  return <ServerTaskPanel onClose={onClose} />;
}

function ServerTaskPanel({ onClose }: { onClose: () => void }) {
  const { message } = AntApp.useApp();
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const [all, setAll] = useState(false);
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [box, setBox] = useState(() => {
    const width = 820;
    const left = Math.max(0, (typeof window !== 'undefined' ? window.innerWidth : 1280) - width - 20);
    return { left, top: 60, width, height: 480 };
  });
  const alive = useRef(true);

  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      const answer = isAdmin && all ? await getAdminRecentTasks(50) : await getTasks(50);
      if (alive.current) setTasks(answer.tasks);
    } catch (e) {
      console.warn('[ServerTaskMonitor] 拉取失败:', e);
      if (alive.current) setError('API 错误: ' + refusalText(e, '拉取失败'));
    } finally {
      if (alive.current) setLoading(false);
    }
  }, [isAdmin, all]);

  useEffect(() => {
    void load();
  }, [load]);

  const cleanup = () => {
    Modal.confirm({
      title: '确认清理所有任务记录？',
      content: '将删除所有 Aitask（运行中+已完成）和 TaskRecord 珀币记录，不可恢复！',
      okText: '确认清理',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          await apiClient.post('/tasks/admin/cleanup-all');
          message.success('清理完成');
          await load();
        } catch (e) {
          message.error(refusalText(e, '清理失败'));
        }
      },
    });
  };

  const retries = useTaskRetry(message, '任务已重试');

  // Header drag and corner resize with pointer capture.
  const startDrag = (kind: 'move' | 'resize') => (e: ReactPointerEvent<HTMLDivElement>) => {
    if (kind === 'move' && (e.target as HTMLElement).closest('button, .ant-switch')) return;
    e.preventDefault();
    const startX = e.clientX;
    const startY = e.clientY;
    const start = { ...box };
    const onMove = (ev: PointerEvent) => {
      const dx = ev.clientX - startX;
      const dy = ev.clientY - startY;
      setBox(
        kind === 'move'
          ? { ...start, left: start.left + dx, top: Math.max(0, start.top + dy) }
          : { ...start, width: Math.max(MIN_W, start.width + dx), height: Math.max(MIN_H, start.height + dy) },
      );
    };
    const onUp = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };

  const count = (words: string[]) => tasks.filter((t) => words.includes(String(t.status))).length;

  return (
    <div
      data-testid="server-task-monitor"
      style={{
        position: 'fixed',
        left: box.left,
        top: box.top,
        width: box.width,
        height: box.height,
        // Above the page and the header, below every dialog (the kit's dialogs start at 1000), so
        // that 系统状态 or a confirmation opened while the panel is up shows in front of it.
        zIndex: 990,
        background: '#fff',
        borderRadius: 8,
        boxShadow: '0 8px 24px rgba(0,0,0,0.18)',
        display: 'flex',
        flexDirection: 'column',
        overflow: 'hidden',
      }}
    >
      <div
        onPointerDown={startDrag('move')}
        style={{ cursor: 'move', padding: '8px 12px', borderBottom: '1px solid #f0f0f0', background: '#fafafa', userSelect: 'none' }}
      >
        <Space wrap size={8} style={{ width: '100%', justifyContent: 'space-between' }}>
          <Space wrap size={8}>
            <Typography.Text strong>后台任务监控</Typography.Text>
            {loading && <Spin size="small" />}
            {isAdmin && <Switch checkedChildren="全部" unCheckedChildren="仅自己" checked={all} onChange={setAll} />}
            {isAdmin && <Tag>{getServiceAddress()}</Tag>}
            <Tag color="processing">运行: {count(['running', 'processing'])}</Tag>
            <Tag>排队: {count(['queued', 'pending'])}</Tag>
            <Tag color="error">失败: {count(['failed'])}</Tag>
            <Tag color="success">成功: {count(['success'])}</Tag>
          </Space>
          <Space size={4}>
            <Button size="small" onClick={() => void load()}>
              刷新
            </Button>
            {isAdmin && (
              <Button size="small" danger onClick={cleanup}>
                一键清理
              </Button>
            )}
            <Button size="small" type="text" aria-label="关闭" icon={<CloseOutlined />} onClick={onClose} />
          </Space>
        </Space>
      </div>
      <div style={{ flex: 1, overflow: 'auto', padding: 8 }}>
        {error ? (
          <Typography.Text type="danger">{error}</Typography.Text>
        ) : (
          <Table<AITask>
            size="small"
            rowKey="id"
            dataSource={tasks}
            locale={{ emptyText: isAdmin && all ? '没有查到任务记录' : '暂无任务记录' }}
            pagination={{ pageSize: 20, showTotal: (n) => `共 ${n} 条`, size: 'small' }}
            columns={[
              { title: 'ID', dataIndex: 'id', width: 80 },
              { title: '类型', dataIndex: 'taskType', render: (t: string) => typeLabel(t) },
              { title: '状态', dataIndex: 'status', render: (s: string) => statusTag(String(s)) },
              { title: '创建时间', dataIndex: 'createdAt', render: when },
              { title: '完成时间', dataIndex: 'finishedAt', render: when },
              {
                title: '操作',
                key: 'actions',
                render: (_: unknown, t) =>
                  t.status === 'failed' || t.status === 'cancelled' ? (
                    <Button
                      size="small"
                      loading={retries.busyOf(t.id)}
                      disabled={recordedCost(t) === undefined}
                      title={recordedCost(t) === undefined ? '服务未返回该任务的价格' : undefined}
                      onClick={() => void retries.retry(t.id, load)}
                    >
                      {retryLabel(recordedCost(t))}
                    </Button>
                  ) : null,
              },
            ]}
          />
        )}
      </div>
      <div
        aria-label="调整大小"
        onPointerDown={startDrag('resize')}
        style={{ position: 'absolute', right: 0, bottom: 0, width: 14, height: 14, cursor: 'nwse-resize', background: 'linear-gradient(135deg, transparent 50%, #d9d9d9 50%)' }}
      />
    </div>
  );
}

export default ServerTaskMonitor;
