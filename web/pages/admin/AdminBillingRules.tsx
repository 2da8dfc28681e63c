// "计费规则": the task types' multipliers and the models' prices side by side. Changes go to the task
// type and model records themselves.
import { useCallback, useEffect, useState } from 'react';
import { Alert, App as AntApp, Button, Card, InputNumber, Select, Space, Switch, Table, Typography } from 'antd';
import { useStore } from '../../shell/store';
import { TASK_LABELS } from '../../services/tasks/costEstimator';
import type { ModelConfig, TaskTypeConfig } from '../../services/cloud/taskTypes';
import { adminApi, listOf } from './adminApi';
import { mergeTaskType } from './taskTypeRows';

type TaskDraft = { level_multiplier: number; lock_model: boolean; llm_model_id: number | null };
type ModelDraft = { base_cost: number; per_k_cost: number; billing_mode: string; is_active: boolean };

const BILLING_MODES = [
  { value: 'per_call', label: '按次' },
  { value: 'per_task', label: '按任务' },
  { value: 'param', label: '参数' },
];

const num = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

const taskName = (t: TaskTypeConfig) => TASK_LABELS[t.task_id] ?? t.task_name ?? t.task_id;
const modelShown = (m: ModelConfig) => m.alias || m.display_name || m.model_name;

function taskDraftOf(t: TaskTypeConfig): TaskDraft {
  return {
    level_multiplier: num(t.level_multiplier ?? t.levelMultiplier, 1),
    lock_model: t.lock_model === true,
    llm_model_id: t.llm_model_id ?? null,
  };
}

function modelDraftOf(m: ModelConfig): ModelDraft {
  return {
    base_cost: Math.max(0, Math.round(num(m.base_cost, 0))),
    per_k_cost: num(m.per_k_cost, 0),
    billing_mode: m.billing_mode || 'param',
    is_active: m.is_active !== false,
  };
}

export function AdminBillingRules() {
  const { message } = AntApp.useApp();
  const [tasks, setTasks] = useState<TaskTypeConfig[]>([]);
  const [models, setModels] = useState<ModelConfig[]>([]);
  const [taskDrafts, setTaskDrafts] = useState<Record<number, TaskDraft>>({});
  const [modelDrafts, setModelDrafts] = useState<Record<number, ModelDraft>>({});
  const [showActive, setShowActive] = useState(true);
  const [loading, setLoading] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const list = listOf<TaskTypeConfig>(await adminApi.getTaskTypeConfigs()).filter((t) => t.is_active !== false);
      setTasks(list);
      setTaskDrafts(Object.fromEntries(list.map((t) => [t.id, taskDraftOf(t)])));
    } catch {
      message.error('加载任务类型失败');
    }
    try {
      const list = listOf<ModelConfig>(await adminApi.getModels());
      setModels(list);
      setModelDrafts(Object.fromEntries(list.map((m) => [m.id, modelDraftOf(m)])));
    } catch {
      message.error('加载模型配置失败');
    }
    setLoading(false);
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const saveTask = async (t: TaskTypeConfig, quiet = false): Promise<boolean> => {
    const draft = taskDrafts[t.id] ?? taskDraftOf(t);
    try {
      const answer = await adminApi.updateTaskTypeConfig(t.id, { ...draft });
      const saved = (answer?.task_type ?? answer?.item) as TaskTypeConfig | undefined;
      if (saved) {
        // The estimate of this session follows the new multiplier at once.
        const s = useStore.getState();
        s.setTaskTypeConfigs(mergeTaskType(s.taskTypeConfigs, saved));
      }
      if (!quiet) message.success('「' + taskName(t) + '」已保存');
      return true;
    } catch {
      if (!quiet) message.error('保存失败');
      return false;
    }
  };

  const saveModel = async (m: ModelConfig, quiet = false): Promise<boolean> => {
    const draft = modelDrafts[m.id] ?? modelDraftOf(m);
    try {
      const answer = await adminApi.updateModel(m.id, { ...draft });
      const saved = answer?.model as ModelConfig | undefined;
      const s = useStore.getState();
      if (saved && s.modelConfigs.some((x) => x.id === saved.id)) {
        s.setModelConfigs(s.modelConfigs.map((x) => (x.id === saved.id ? { ...x, ...saved } : x)));
      }
      if (!quiet) message.success('「' + modelShown(m) + '」已保存');
      return true;
    } catch {
      if (!quiet) message.error('保存失败');
      return false;
    }
  };

  const batch = async <T,>(list: T[], save: (item: T, quiet: boolean) => Promise<boolean>) => {
    let ok = 0;
    let failed = 0;
    for (const item of list) {
      if (await save(item, true)) ok += 1;
      else failed += 1;
    }
    message.info('批量保存完成：成功 ' + ok + '，失败 ' + failed);
    await load();
  };

  const setTask = (id: number, patch: Partial<TaskDraft>) => setTaskDrafts((d) => ({ ...d, [id]: { ...d[id], ...patch } }));
  const setModel = (id: number, patch: Partial<ModelDraft>) => setModelDrafts((d) => ({ ...d, [id]: { ...d[id], ...patch } }));
  const activeModels = models.filter((m) => m.is_active !== false);
  const shownModels = models.filter((m) => (m.is_active !== false) === showActive);

  return (
    <div>
      <Typography.Title level={4}>计费规则</Typography.Title>
      <Alert
        style={{ marginBottom: 16 }}
        type="info"
        message="预算 = (基础价格 + 1k增量 × 分辨率k值) × 任务类型系数 × 时长"
        description={
          <>
            <div>按次模式：预算 = 基础价格 × 任务类型系数 | 参数模式：预算 = (基础价格 + 1k增量 × 分辨率k值) × 任务类型系数 × 时长</div>
            <div>管理任务类型系数和模型计费参数，实际修改任务类型配置和模型配置表中的对应数据。</div>
          </>
        }
      />
      <Card
        title="任务类型系数配置"
        style={{ marginBottom: 16 }}
        extra={<Button onClick={() => void batch(tasks, saveTask)}>批量保存</Button>}
      >
        <Table<TaskTypeConfig>
          rowKey="id"
          size="small"
          loading={loading}
          dataSource={tasks}
          pagination={false}
          columns={[
            { title: '任务类型', dataIndex: 'task_id' },
            { title: '名称', key: 'name', render: (_: unknown, t) => taskName(t) },
            {
              title: '锁定模型',
              key: 'lock',
              render: (_: unknown, t) => (
                <Switch checked={taskDrafts[t.id]?.lock_model ?? false} onChange={(v) => setTask(t.id, { lock_model: v })} />
              ),
            },
            {
              title: '默认模型',
              key: 'model',
              render: (_: unknown, t) => (
                <Select
                  allowClear
                  style={{ width: 240 }}
                  value={taskDrafts[t.id]?.llm_model_id ?? undefined}
                  onChange={(v) => setTask(t.id, { llm_model_id: v ?? null })}
                  options={activeModels.map((m) => ({ value: m.id, label: modelShown(m) + ' (' + m.model_name + ')' }))}
                />
              ),
            },
            {
              title: '系数',
              key: 'mult',
              render: (_: unknown, t) => (
                <InputNumber
                  aria-label={'系数 ' + t.task_id}
                  min={0}
                  max={100}
                  step={0.001}
                  precision={3}
                  value={taskDrafts[t.id]?.level_multiplier}
                  onChange={(v) => setTask(t.id, { level_multiplier: v == null ? 1 : Number(v) })}
                />
              ),
            },
            {
              title: '确认',
              key: 'save',
              render: (_: unknown, t) => (
                <Button size="small" type="primary" onClick={() => void saveTask(t)}>
                  确认
                </Button>
              ),
            },
          ]}
        />
      </Card>
      <Card
        title="模型计费参数配置"
        extra={
          <Space>
            <Switch checkedChildren="启用" unCheckedChildren="禁用" checked={showActive} onChange={setShowActive} />
            <Button onClick={() => void batch(shownModels, saveModel)}>批量保存</Button>
          </Space>
        }
      >
        <Table<ModelConfig>
          rowKey="id"
          size="small"
          loading={loading}
          dataSource={shownModels}
          pagination={{ pageSize: 20 }}
          columns={[
            { title: 'ID', dataIndex: 'id', width: 60 },
            { title: '显示名', key: 'name', render: (_: unknown, m) => modelShown(m) },
            {
              title: '启用',
              key: 'active',
              render: (_: unknown, m) => (
                <Switch checked={modelDrafts[m.id]?.is_active ?? true} onChange={(v) => setModel(m.id, { is_active: v })} />
              ),
            },
            {
              title: '基础价格',
              key: 'base',
              render: (_: unknown, m) => (
                <InputNumber
                  min={0}
                  precision={0}
                  value={modelDrafts[m.id]?.base_cost}
                  onChange={(v) => setModel(m.id, { base_cost: Math.max(0, Math.round(Number(v) || 0)) })}
                />
              ),
            },
            {
              title: '计费类型',
              key: 'mode',
              render: (_: unknown, m) => (
                <Select
                  style={{ width: 100 }}
                  value={modelDrafts[m.id]?.billing_mode}
                  onChange={(v) => setModel(m.id, { billing_mode: v })}
                  options={BILLING_MODES}
                />
              ),
            },
            {
              title: '固定│1k增量│时长(s)',
              key: 'params',
              render: (_: unknown, m) => (
                <Space size={4}>
                  <InputNumber
                    size="small"
                    min={0}
                    precision={0}
                    style={{ width: 70 }}
                    value={modelDrafts[m.id]?.base_cost}
                    onChange={(v) => setModel(m.id, { base_cost: Math.max(0, Math.round(Number(v) || 0)) })}
                  />
                  <InputNumber
                    size="small"
                    min={0}
                    style={{ width: 70 }}
                    value={modelDrafts[m.id]?.per_k_cost}
                    onChange={(v) => setModel(m.id, { per_k_cost: Math.max(0, Number(v) || 0) })}
                  />
                  <InputNumber size="small" disabled value={1} style={{ width: 56 }} />
                </Space>
              ),
            },
            {
              title: '确认',
              key: 'save',
              render: (_: unknown, m) => (
                <Button size="small" type="primary" onClick={() => void saveModel(m)}>
                  确认
                </Button>
              ),
            },
          ]}
        />
      </Card>
    </div>
  );
}

export default AdminBillingRules;
