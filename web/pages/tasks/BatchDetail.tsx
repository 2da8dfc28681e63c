// The detail of one batch: its tasks once, its status every 3 s four times, then every 10 s,
// until the batch has completed or failed.
import { useEffect, useState } from 'react';
import { Card, Empty, Image, Progress, Space, Tag, Typography } from 'antd';
import { normalizeAITask, normalizeBase64List, type AITask, type TaskBatch } from '../../services/cloud/taskTypes';
import { getBatchStatus, getBatchTasks } from '../../services/tasks/taskApi';
import { batchStatusLook, nextStatusDelay } from './batchForm';

function firstResult(task: AITask): string | undefined {
  const path = task.resultLocalPaths[0];
  if (path) return path;
  const inline = normalizeBase64List(task.resultBase64)[0];
  if (!inline) return undefined;
  return inline.startsWith('data:') ? inline : `data:image/png;base64,${inline}`;
}

const COUNT_TAGS: Array<[keyof TaskBatch, string, string]> = [
  ['total_count', '总计', 'blue'],
  ['completed_count', '完成', 'green'],
  ['running_count', '进行中', 'processing'],
  ['pending_count', '等待', 'default'],
  ['failed_count', '失败', 'red'],
];

export function BatchDetail({ batchId }: { batchId: string | number }) {
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [status, setStatus] = useState<TaskBatch | null>(null);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let received = 0;
    const loadTasks = async () => {
      try {
        const answer = await getBatchTasks(batchId);
        if (alive) setTasks((Array.isArray(answer?.tasks) ? answer.tasks : []).map((t) => normalizeAITask(t as Record<string, unknown>)));
      } catch {
        /* the cards keep what they show */
      }
    };
    const poll = async () => {
      let current: TaskBatch | null = null;
      try {
        current = await getBatchStatus(batchId);
        received += 1;
        if (!alive) return;
        setStatus(current);
      } catch {
        received += 1;
      }
      if (!alive) return;
      const delay = nextStatusDelay(received, current?.status);
      if (delay === null) {
        void loadTasks();
        return;
      }
      // The task cards follow the status so that results show as they arrive.
      if (received > 1) void loadTasks();
      timer = setTimeout(() => void poll(), delay);
    };
    void loadTasks();
    void poll();
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
    };
  }, [batchId]);

  return (
    <div style={{ marginTop: 12 }}>
      <Progress percent={Math.round(Number(status?.progress_percent ?? 0))} />
      <Space wrap style={{ marginBottom: 12 }}>
        {COUNT_TAGS.map(([key, label, color]) =>
          key !== 'failed_count' || Number(status?.[key] ?? 0) > 0 ? (
            <Tag key={key} color={color}>
              {label} {Number(status?.[key] ?? 0)}
            </Tag>
          ) : null,
        )}
      </Space>
      {tasks.length === 0 ? (
        <Empty description="暂无子任务" />
      ) : (
        <Space direction="vertical" style={{ width: '100%' }}>
          {tasks.map((t, i) => {
            const look = batchStatusLook(t.status);
            const thumb = firstResult(t);
            return (
              <Card key={String(t.id)} size="small" data-testid="batch-task-card">
                <Space align="start" size="large">
                  {thumb && <Image src={thumb} width={120} alt={`任务 #${i + 1}`} />}
                  <div>
                    <Space>
                      <Typography.Text strong>任务 #{i + 1}</Typography.Text>
                      <Typography.Text type="secondary">#{t.id}</Typography.Text>
                      <Tag color={look.color}>{look.label}</Tag>
                    </Space>
                    <div>提示词：{t.prompt}</div>
                    {t.errorMessage && <Typography.Text type="danger">错误：{t.errorMessage}</Typography.Text>}
                    <div>{Number(t.costPoints ?? 0)} 珀币</div>
                    {t.finishedAt && <div>完成于 {new Date(t.finishedAt).toLocaleString()}</div>}
                  </div>
                </Space>
              </Card>
            );
          })}
        </Space>
      )}
    </div>
  );
}
