// "本地任务监控": the running-task records of this client. While open it follows the first open task
// over the task channel and polls the open ones every 10 s.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Badge, Button, Empty, List, Modal, Progress, Space, Tag, Tooltip, Typography } from 'antd';
import {
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  DeleteOutlined,
  EyeOutlined,
  LoadingOutlined,
  QuestionCircleOutlined,
  RedoOutlined,
  StopOutlined,
} from '@ant-design/icons';
import { useStore } from '../../../shell/store';
import { openExternal } from '../../../shell/openExternal';
import { taskStream } from '../../../services/tasks/TaskStream';
import { applyPollResult, mapPollStatus } from '../../../services/tasks/TaskPoller';
import { cancelAllPendingTasks, cancelTask, pollTaskStatus } from '../../../services/tasks/taskApi';
import { emitTaskCancelled } from '../../../services/tasks/taskCancelled';
import { isFinalStatus, sameTaskId, type RunningTask } from '../../../services/cloud/taskTypes';
import { refusalText } from '../../admin/adminApi';
import {
  CELERY_WARNING,
  QUEUE_WARNING_AFTER_MS,
  TIMEOUT_NOTE,
  isOpenTask,
  isPollable,
  monitorCounts,
  statusLook,
  taskDuration,
  typeLabel,
} from '../monitorText';
import { retryLabel, useRetryPrices, useTaskRetry } from '../taskRetry';

export const MONITOR_POLL_MS = 10000;

const hasId = (t: RunningTask) => t.id !== undefined && t.id !== null && t.id !== '';
const RETRYABLE = ['failed', 'cancelled', 'success'];

function StatusIcon({ status }: { status: string }) {
  const color = statusLook(status).icon;
  if (status === 'running') return <LoadingOutlined spin style={{ color }} />;
  if (status === 'success') return <CheckCircleOutlined style={{ color }} />;
  if (status === 'failed') return <CloseCircleOutlined style={{ color }} />;
  if (status === 'cancelled') return <StopOutlined style={{ color }} />;
  if (status === 'queued' || status === 'pending') return <ClockCircleOutlined style={{ color }} />;
  return <QuestionCircleOutlined />;
}

/**
 * One poll of a record; the record is written only when its status changed, as the task poller
 * writes it (a success brings its results, which the result saver saves).
 */
async function pollOne(task: RunningTask): Promise<void> {
  try {
    const answer = await pollTaskStatus(task.id);
    const current = useStore.getState().runningTasks.find((t) => sameTaskId(t.id, task.id));
    if (!current || answer.status === current.status) return;
    applyPollResult({ ...answer, task_id: current.id });
  } catch (error) {
    console.warn('[TaskMonitor] Poll task ' + String(task.id) + ' failed:', error);
  }
}

export function TaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { message } = AntApp.useApp();
  const tasks = useStore((s) => s.runningTasks);
  const removeRunningTask = useStore((s) => s.removeRunningTask);
  const clearRunningTasks = useStore((s) => s.clearRunningTasks);
  const [now, setNow] = useState(Date.now());
  const openTasks = tasks.filter(isOpenTask);
  const firstOpenId = openTasks[0]?.id;

  // The channel follows the first open task.
  useEffect(() => {
    if (!open || firstOpenId === undefined) return;
    const off = taskStream.subscribe((msg) => {
      if (msg.status === 'DISCONNECTED') return;
      const record = useStore.getState().runningTasks.find((t) => sameTaskId(t.id, msg.task_id));
      if (!record) return;
      const status = mapPollStatus(msg.status);
      // An end is written by a poll, which brings the results with it (the result saver saves
      // them from the record); the channel's word alone would mark a success with no pictures.
      if (isFinalStatus(status) && status !== record.status) return void pollOne(record);
      const fields: Partial<RunningTask> = {};
      let changed = false;
      if (status !== record.status) {
        fields.status = status;
        changed = true;
      }
      if (msg.errorMessage) fields.errorMessage = msg.errorMessage;
      if (status === 'running' && record.processingStartedAt === undefined) {
        fields.processingStartedAt = Date.now();
        changed = true;
      }
      if (isFinalStatus(status) && record.completedAt === undefined) {
        fields.completedAt = Date.now();
        changed = true;
      }
      if (changed) useStore.getState().updateRunningTask(record.id, fields);
    });
    taskStream.connect(firstOpenId);
    return () => {
      off();
      taskStream.disconnect();
    };
  }, [open, firstOpenId]);

  // Open records are polled every 10 s; the clock of the durations ticks with it.
  useEffect(() => {
    if (!open) return;
    const timer = setInterval(() => {
      setNow(Date.now());
      for (const t of useStore.getState().runningTasks.filter(isOpenTask).filter(isPollable)) void pollOne(t);
    }, MONITOR_POLL_MS);
    const clock = setInterval(() => setNow(Date.now()), 1000);
    return () => {
      clearInterval(timer);
      clearInterval(clock);
    };
  }, [open]);

  const refreshAll = useCallback(async () => {
    await Promise.all(useStore.getState().runningTasks.filter(isPollable).map((t) => pollOne(t)));
  }, []);

  const clearOld = async () => {
    try {
      await cancelAllPendingTasks();
      clearRunningTasks();
      message.success('已清除所有任务记录');
    } catch (error) {
      message.error(refusalText(error, '清除失败'));
    }
  };

  const cancel = async (t: RunningTask) => {
    if (!hasId(t)) return void message.warning('任务 ID 无效，无法取消');
    try {
      await cancelTask(t.id);
      emitTaskCancelled(t.id);
      message.success('任务已取消');
      await refreshAll();
    } catch (error) {
      message.error(refusalText(error, '取消失败'));
    }
  };

  const retries = useTaskRetry(message, '任务已重新提交');
  const [priceRound, setPriceRound] = useState(0);
  const prices = useRetryPrices(open ? tasks.filter((t) => RETRYABLE.includes(t.status) && hasId(t)).map((t) => t.id) : [], priceRound);
  const retry = async (t: RunningTask) => {
    if (!hasId(t)) return void message.warning('任务 ID 无效，无法重试');
    await retries.retry(t.id, async () => {
      await refreshAll();
      setPriceRound((n) => n + 1);
    });
  };

  const remove = (t: RunningTask) => {
    removeRunningTask(t.id);
    emitTaskCancelled(t.id);
  };

  const counts = monitorCounts(tasks);

  return (
    <Modal
      open={open}
      onCancel={onClose}
      width={600}
      destroyOnClose
      title={
        <Space>
          <span>本地任务监控</span>
          <Badge count={tasks.length} showZero color="#1677ff" />
          <Tag color="blue">运行: {counts.running}</Tag>
          <Tag color="green">成功: {counts.success}</Tag>
          <Tag color="red">失败: {counts.failed}</Tag>
        </Space>
      }
      footer={
        <Space>
          <Button onClick={() => void refreshAll()}>刷新</Button>
          <Button danger onClick={() => void clearOld()}>
            清除老任务
          </Button>
          <Button onClick={onClose}>关闭</Button>
        </Space>
      }
    >
      {tasks.length === 0 ? (
        <Empty description="暂无运行中的任务" />
      ) : (
        <List
          dataSource={tasks}
          style={{ maxHeight: 520, overflowY: 'auto' }}
          rowKey={(t) => typeof t.id + ':' + String(t.id)}
          renderItem={(t) => {
            const look = statusLook(t.status);
            const waitingLong = t.status === 'queued' && typeof t.submittedAt === 'number' && now - t.submittedAt > QUEUE_WARNING_AFTER_MS;
            const timedOut = t.timedout === true && (t.status === 'queued' || t.status === 'running');
            return (
              <List.Item
                data-testid="local-task-row"
                data-status={t.status}
                actions={[
                  isOpenTask(t) && (
                    <Tooltip title="取消" key="cancel">
                      <Button size="small" icon={<StopOutlined />} aria-label="取消" onClick={() => void cancel(t)} />
                    </Tooltip>
                  ),
                  RETRYABLE.includes(t.status) && (
                    <Tooltip title={prices.get(String(t.id))?.error ?? '再次运行该任务，按任务提交时的价格扣费'} key="retry">
                      <Button
                        size="small"
                        icon={<RedoOutlined />}
                        loading={retries.busyOf(t.id)}
                        disabled={hasId(t) && prices.get(String(t.id))?.cost === undefined}
                        onClick={() => void retry(t)}
                      >
                        {retryLabel(prices.get(String(t.id))?.cost)}
                      </Button>
                    </Tooltip>
                  ),
                  t.status === 'success' && (t.taskType === 'inpaint' || t.taskType === 'outpaint') && t.resultUrl && (
                    <Tooltip title="查看结果" key="view">
                      <Button size="small" icon={<EyeOutlined />} aria-label="查看结果" onClick={() => void openExternal(t.resultUrl!)} />
                    </Tooltip>
                  ),
                  <Tooltip title="移除" key="remove">
                    <Button size="small" icon={<DeleteOutlined />} aria-label="移除" onClick={() => remove(t)} />
                  </Tooltip>,
                ].filter(Boolean)}
              >
                <div style={{ width: '100%', minWidth: 0 }}>
                  <Space size={6} wrap>
                    <StatusIcon status={t.status} />
                    <Tag>{typeLabel(String(t.taskType))}</Tag>
                    <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                      任务ID：{String(t.id)}
                    </Typography.Text>
                    {timedOut && <Tag color="orange">超时告警</Tag>}
                    <Tag color={look.tag}>{look.label}</Tag>
                  </Space>
                  <Typography.Text ellipsis style={{ display: 'block', maxWidth: 400 }}>
                    {t.prompt ? t.prompt : '无提示词'}
                  </Typography.Text>
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                    {taskDuration(t, now)}
                  </Typography.Text>
                  {t.status === 'running' && <Progress percent={50} status="active" showInfo={false} size="small" />}
                  {t.errorMessage && <div style={{ color: '#ff4d4f', fontSize: 12 }}>{t.errorMessage}</div>}
                  {waitingLong && <div style={{ color: '#fa8c16', fontSize: 12 }}>{CELERY_WARNING}</div>}
                  {timedOut && <div style={{ color: '#fa8c16', fontSize: 12 }}>{TIMEOUT_NOTE}</div>}
                </div>
              </List.Item>
            );
          }}
        />
      )}
    </Modal>
  );
}

export default TaskMonitor;
