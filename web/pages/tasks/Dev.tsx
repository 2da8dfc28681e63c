// "自动开发控制台": automation runs (create, list, detail, stop) with the tasks they started.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Button, Card, Col, Empty, Form, Input, InputNumber, List, Row, Segmented, Space, Statistic, Tag, Typography } from 'antd';
import type { AITask } from '../../services/cloud/taskTypes';
import { getTasks } from '../../services/tasks/taskApi';
import { automationApi, type AutomationRun } from '../../services/tasks/automationApi';
import { useStore } from '../../shell/store';

export const RUN_COLORS: Record<string, string> = {
  PENDING: 'default',
  RUNNING: 'processing',
  SUCCESS: 'success',
  FAILED: 'error',
  CANCELLED: 'warning',
};
const ACTIVE = new Set(['PENDING', 'RUNNING']);
const ENDED = new Set(['SUCCESS', 'FAILED', 'CANCELLED']);

interface RunForm {
  name: string;
  projectId?: number;
  triggerSource: string;
  goal: string;
  notes?: string;
}

export function runTasks(run: AutomationRun | undefined, loaded: AITask[]): Array<Record<string, unknown>> {
  if (!run) return [];
  if (Array.isArray(run.tasks) && run.tasks.length) return run.tasks;
  if (run.projectId === undefined || run.projectId === null) return [];
  return loaded.filter((t) => t.projectId !== undefined && String(t.projectId) === String(run.projectId));
}

export function Dev() {
  const { message } = AntApp.useApp();
  const user = useStore((s) => s.userInfo);
  const token = useStore((s) => s.token);
  const subscription = useStore((s) => s.subscription);
  const balance = useStore((s) => s.pointsBalance);
  const language = useStore((s) => s.outputLanguage);
  const setLanguage = useStore((s) => s.setOutputLanguage);
  const [runs, setRuns] = useState<AutomationRun[]>([]);
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [chosen, setChosen] = useState<AutomationRun['id'] | null>(null);
  const [form] = Form.useForm<RunForm>();

  const load = useCallback(async () => {
    try {
      const [list, taskAnswer] = await Promise.all([automationApi.listRuns(), getTasks()]);
      setRuns(list);
      setTasks(taskAnswer.tasks);
    } catch {
      message.error('加载自动开发状态失败');
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const create = async (v: RunForm) => {
    try {
      await automationApi.createRun({
        name: v.name,
        trigger_source: v.triggerSource || 'manual',
        ...(v.projectId ? { project_id: v.projectId } : {}),
        context: { goal: v.goal, notes: v.notes ?? '' },
      });
      message.success('自动开发运行已创建');
      form.resetFields();
      void load();
    } catch {
      message.error('创建运行失败');
    }
  };

  const demo = async () => {
    try {
      await automationApi.createRun({
        name: `自动开发演示-${Date.now()}`,
        trigger_source: 'ui-demo',
        context: { goal: '验证自动开发系统底座是否可用', notes: '由 /dev 页面创建' },
      });
      message.success('演示运行已创建');
      void load();
    } catch {
      message.error('创建演示运行失败');
    }
  };

  const stop = async (id: AutomationRun['id']) => {
    try {
      await automationApi.cancelRun(id);
      message.success('运行已停止');
      void load();
    } catch {
      message.error('停止运行失败');
    }
  };

  const detail = runs.find((r) => String(r.id) === String(chosen)) ?? runs[0];
  const related = runTasks(detail, tasks);
  const name = user?.username || user?.phone || '未知';

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>自动开发控制台</Typography.Title>
      <Space wrap style={{ marginBottom: 16 }}>
        <Typography.Text>当前登录用户：{name}，这是一个最小可执行的自动开发编排入口。</Typography.Text>
        <Segmented value={language === 'en' ? 'en' : 'zh'} onChange={(v) => setLanguage(String(v))} options={[{ value: 'en', label: 'EN' }, { value: 'zh', label: '中' }]} />
        <Tag color={token ? 'green' : 'default'}>{token ? '已登录' : '未登录'}</Tag>
        <Tag>{subscription?.planName || '未订阅'}</Tag>
        <Tag color="gold">珀币 {balance}</Tag>
      </Space>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col span={8}><Card><Statistic title="运行中" value={runs.filter((r) => ACTIVE.has(r.status)).length} /></Card></Col>
        <Col span={8}><Card><Statistic title="已完成" value={runs.filter((r) => ENDED.has(r.status)).length} /></Card></Col>
        <Col span={8}><Card><Statistic title="总运行数" value={runs.length} /></Card></Col>
      </Row>
      <Row gutter={16}>
        <Col span={8}>
          <Card title="创建自动开发运行">
            <Form form={form} layout="vertical" initialValues={{ triggerSource: 'manual' }} onFinish={(v) => void create(v)}>
              <Form.Item name="name" label="运行名称" rules={[{ required: true, message: '请输入运行名称' }]}>
                <Input />
              </Form.Item>
              <Form.Item name="projectId" label="项目ID">
                <InputNumber min={1} style={{ width: '100%' }} />
              </Form.Item>
              <Form.Item name="triggerSource" label="触发来源">
                <Input />
              </Form.Item>
              <Form.Item name="goal" label="目标" rules={[{ required: true, message: '请输入目标' }]}>
                <Input.TextArea rows={2} />
              </Form.Item>
              <Form.Item name="notes" label="备注">
                <Input.TextArea rows={2} />
              </Form.Item>
              <Space>
                <Button type="primary" htmlType="submit">创建运行</Button>
                <Button onClick={() => void demo()}>快速演示</Button>
              </Space>
            </Form>
          </Card>
        </Col>
        <Col span={8}>
          <Card title="运行列表">
            <List
              dataSource={runs}
              locale={{ emptyText: '暂无运行' }}
              renderItem={(r) => (
                <List.Item actions={[<Button key="v" type="link" onClick={() => setChosen(r.id)}>查看</Button>]}>
                  <List.Item.Meta
                    title={<Space><Tag color={RUN_COLORS[r.status] ?? 'default'}>{r.status}</Tag>{r.name}</Space>}
                    description={<><div>来源：{r.triggerSource || '-'}</div><div>创建时间：{r.createdAt ? new Date(r.createdAt).toLocaleString() : '-'}</div></>}
                  />
                </List.Item>
              )}
            />
          </Card>
        </Col>
        <Col span={8}>
          {detail ? (
            <Card title={`运行详情 #${detail.id}`} extra={ACTIVE.has(detail.status) && <Button danger onClick={() => void stop(detail.id)}>停止</Button>}>
              <div>名称：{detail.name}</div>
              <div>状态：<Tag color={RUN_COLORS[detail.status] ?? 'default'}>{detail.status}</Tag></div>
              <div>来源：{detail.triggerSource || '-'}</div>
              <div>项目ID：{detail.projectId ?? '-'}</div>
              <Typography.Title level={5}>步骤</Typography.Title>
              {detail.steps?.length ? (
                detail.steps.map((s, i) => (
                  <div key={i}>
                    <Tag color={RUN_COLORS[String(s.status)] ?? 'default'}>{s.status}</Tag>
                    {s.stepName} <Typography.Text type="secondary">{s.stepKey}</Typography.Text>
                  </div>
                ))
              ) : (
                <Typography.Text type="secondary">暂无步骤</Typography.Text>
              )}
              <Typography.Title level={5}>关联任务</Typography.Title>
              {related.length ? (
                related.map((t) => (
                  <div key={String(t.id)}>
                    #{String(t.id)} {String(t.taskType ?? '')} {String(t.status ?? '')}
                  </div>
                ))
              ) : (
                <Typography.Text type="secondary">暂无关联任务</Typography.Text>
              )}
            </Card>
          ) : (
            <Empty description="暂无运行" />
          )}
        </Col>
      </Row>
      <Typography.Paragraph type="secondary" style={{ marginTop: 16 }}>
        自动开发底座已接入：运行、步骤、任务追踪三层结构已经可以承载后续的编排逻辑。
      </Typography.Paragraph>
    </div>
  );
}

export default Dev;
