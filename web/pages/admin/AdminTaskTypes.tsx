// "功能配置": the task types with their level multipliers and locked models.
import { useCallback, useEffect, useMemo, useState } from 'react';
import {
  Alert,
  App as AntApp,
  Button,
  Card,
  Checkbox,
  Descriptions,
  Empty,
  Form,
  Input,
  InputNumber,
  Modal,
  Popconfirm,
  Radio,
  Select,
  Space,
  Table,
  Tag,
  Typography,
} from 'antd';
import { useStore } from '../../shell/store';
import { TASK_LABELS } from '../../services/tasks/costEstimator';
import type { ModelConfig, TaskTypeConfig } from '../../services/cloud/taskTypes';
import { adminApi, listOf, refusalText } from './adminApi';
import { taskTypeDisplayName } from './taskTypeNames';
import {
  kindOf,
  lockedOf,
  mergeTaskType,
  modelIdOf,
  modelsForKind,
  multiplierOf,
  num,
  taskIdOf,
  toBillingModel,
  type BillingModel,
} from './taskTypeRows';

export const MODEL_KIND_LABELS: Record<string, string> = { drawing: '绘图', video: '视频', language: '分析', audio: '音频' };
const MODEL_KIND_OPTIONS = [
  { value: 'drawing', label: '绘图模型' },
  { value: 'video', label: '视频模型' },
  { value: 'language', label: '语言模型' },
  { value: 'audio', label: '音频模型' },
];

interface Detected {
  commandId: string;
  label: string;
  group?: string;
  groupLabel?: string;
  location?: string;
  description?: string;
  defaultParams?: { primary_model_type?: string; level_multiplier?: number };
}

type FormValues = {
  task_id: string;
  task_name: string;
  description?: string;
  level_multiplier?: number | null;
  primary_model_type: string;
  llm_model_id?: number | null;
  lock_model?: boolean;
  billing_rule_id?: number | null;
};

export function AdminTaskTypes() {
  const { message } = AntApp.useApp();
  const [rows, setRows] = useState<TaskTypeConfig[]>([]);
  const [models, setModels] = useState<BillingModel[]>([]);
  const [loading, setLoading] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [editingRow, setEditingRow] = useState<TaskTypeConfig | null>(null);
  const [viewRow, setViewRow] = useState<TaskTypeConfig | null>(null);
  const [detected, setDetected] = useState<Detected[] | null>(null);
  const [chosen, setChosen] = useState<string[]>([]);
  const [form] = Form.useForm<FormValues>();
  const kind = Form.useWatch('primary_model_type', form);
  const modelId = Form.useWatch('llm_model_id', form);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const answer = await adminApi.getTaskTypeConfigs();
      setRows(listOf<TaskTypeConfig>(answer));
    } catch (error) {
      message.error('加载失败: ' + refusalText(error, '未知错误'));
    }
    try {
      // Billing figures only: the list carries no provider keys, and none are logged.
      const answer = await adminApi.getModels();
      const list = listOf<ModelConfig>(answer);
      console.log('=== 模型 API 响应 ===', list.map(({ api_key: _k, api_headers: _h, ...rest }) => rest));
      const mapped = list.map(toBillingModel);
      console.log('=== 转换后的模型列表 ===', mapped);
      setModels(mapped);
    } catch {
      setModels([]);
    }
    setLoading(false);
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const modelName = (id: number | null) => (id == null ? undefined : models.find((m) => m.id === id)?.name);

  const openForm = (row: TaskTypeConfig | null) => {
    setEditingRow(row);
    form.resetFields();
    if (row) {
      form.setFieldsValue({
        task_id: taskIdOf(row),
        task_name: String(row.task_name ?? row.taskName ?? ''),
        description: String(row.description ?? ''),
        level_multiplier: multiplierOf(row) ?? 1,
        primary_model_type: kindOf(row) || 'drawing',
        llm_model_id: modelIdOf(row),
        lock_model: lockedOf(row),
        billing_rule_id: num(row.billing_rule_id),
      });
    } else {
      form.setFieldsValue({ level_multiplier: 1, primary_model_type: 'drawing', lock_model: false, billing_rule_id: null });
    }
    setFormOpen(true);
  };

  const save = async () => {
    let v: FormValues;
    try {
      v = await form.validateFields();
    } catch {
      return;
    }
    const body = {
      task_id: v.task_id,
      task_name: v.task_name,
      description: v.description ?? '',
      level_multiplier: v.level_multiplier == null ? 1 : v.level_multiplier,
      primary_model_type: v.primary_model_type,
      llm_model_id: v.llm_model_id ?? null,
      lock_model: v.lock_model ?? false,
      billing_rule_id: v.billing_rule_id ?? null,
    };
    try {
      const answer = editingRow ? await adminApi.updateTaskTypeConfig(editingRow.id, body) : await adminApi.createTaskTypeConfig(body);
      const saved = (answer?.task_type ?? answer?.item) as TaskTypeConfig | undefined;
      if (saved) {
        const s = useStore.getState();
        s.setTaskTypeConfigs(mergeTaskType(s.taskTypeConfigs, saved));
      }
      message.success(editingRow ? '更新成功' : '创建成功');
      setFormOpen(false);
      await load();
    } catch (error) {
      message.error('操作失败: ' + refusalText(error, '未知错误'));
    }
  };

  const remove = async (row: TaskTypeConfig) => {
    try {
      await adminApi.deleteTaskTypeConfig(row.id);
      const s = useStore.getState();
      s.setTaskTypeConfigs(s.taskTypeConfigs.filter((t) => t.id !== row.id && taskIdOf(t) !== taskIdOf(row)));
      message.success('删除成功');
      await load();
    } catch (error) {
      message.error('操作失败: ' + refusalText(error, '未知错误'));
    }
  };

  const detect = async () => {
    try {
      const answer = await adminApi.detectUnconfiguredCommands();
      const list = listOf<Detected>(answer, 'detected');
      if (list.length === 0) {
        message.info('所有命令已配置完毕，无需添加新任务');
        return;
      }
      setChosen([]);
      setDetected(list);
    } catch (error) {
      message.error('探测失败: ' + refusalText(error, '未知错误'));
    }
  };

  const batchAdd = async () => {
    if (chosen.length === 0) return void message.warning('请先选择要添加的命令');
    try {
      const answer = await adminApi.batchCreateTaskTypes(chosen);
      const n = num(answer?.created) ?? num(answer?.count) ?? chosen.length;
      message.success('成功添加 ' + n + ' 个任务类型');
      setDetected(null);
      await load();
    } catch (error) {
      message.error('批量添加失败: ' + refusalText(error, '未知错误'));
    }
  };

  const selectedModel = models.find((m) => m.id === modelId);
  const detectedGroups = useMemo(() => {
    const groups = new Map<string, Detected[]>();
    for (const d of detected ?? []) {
      const key = d.groupLabel || d.group || '其他';
      groups.set(key, [...(groups.get(key) ?? []), d]);
    }
    return [...groups.entries()];
  }, [detected]);

  const columns = [
    { title: 'ID', dataIndex: 'id', width: 70 },
    { title: '任务ID', key: 'task_id', render: (_: unknown, t: TaskTypeConfig) => <Typography.Text code>{taskIdOf(t)}</Typography.Text> },
    {
      title: '任务名称',
      key: 'name',
      render: (_: unknown, t: TaskTypeConfig) => (
        <div>
          <div>{String(t.task_name ?? t.taskName ?? '')}</div>
          <div style={{ color: '#999', fontSize: 12 }}>{taskTypeDisplayName(taskIdOf(t), String(t.task_name ?? ''))}</div>
        </div>
      ),
    },
    { title: '主模型类型', key: 'kind', render: (_: unknown, t: TaskTypeConfig) => MODEL_KIND_LABELS[kindOf(t)] ?? kindOf(t) },
    {
      title: '已选模型',
      key: 'model',
      render: (_: unknown, t: TaskTypeConfig) => (lockedOf(t) ? modelName(modelIdOf(t)) ?? '未配置' : '用户指定'),
    },
    {
      title: '功能系数',
      key: 'mult',
      render: (_: unknown, t: TaskTypeConfig) => <Tag color="blue">{(multiplierOf(t) ?? 0) + 'x'}</Tag>,
    },
    {
      title: '指定模型',
      key: 'lock',
      render: (_: unknown, t: TaskTypeConfig) =>
        lockedOf(t) ? (
          <Tag color="orange">锁定 {modelName(modelIdOf(t)) ?? ''}</Tag>
        ) : (
          <Tag color="green">用户可选</Tag>
        ),
    },
    {
      title: '操作',
      key: 'actions',
      render: (_: unknown, t: TaskTypeConfig) => {
        const name = String(t.task_name ?? taskIdOf(t));
        return (
          <Space>
            <Button size="small" onClick={() => setViewRow(t)}>
              查看详情
            </Button>
            <Button size="small" onClick={() => openForm(t)}>
              编辑
            </Button>
            <Popconfirm title="确认删除" description={'删除任务类型「' + name + '」？'} onConfirm={() => void remove(t)}>
              <Button size="small" danger>
                删除
              </Button>
            </Popconfirm>
          </Space>
        );
      },
    },
  ];

  const taskIdOptions = Object.entries(TASK_LABELS).map(([id, label]) => ({ value: id, label: id + ' (' + label + ')' }));
  const taskNameOptions = [...new Set(Object.values(TASK_LABELS))].map((label) => ({ value: label }));

  return (
    <div>
      <Typography.Title level={4}>功能配置</Typography.Title>
      <Typography.Paragraph type="secondary">管理所有AI任务类型的基础费用和功能系数</Typography.Paragraph>
      <Alert
        style={{ marginBottom: 16 }}
        type="info"
        message="说明"
        description={
          <div>
            <div>• 功能系数：用于所有计费的乘法（0.5-10倍），按次/按参数收费的模型都要乘以此系数</div>
            <div>• 主模型：根据「主模型类型」筛选显示对应类型的模型</div>
            <div>• 计费参数：只读显示，从模型配置中读取</div>
          </div>
        }
      />
      <Card
        extra={
          <Space>
            <Button onClick={() => void detect()}>探测新任务</Button>
            <Button type="primary" onClick={() => openForm(null)}>
              新增任务类型
            </Button>
          </Space>
        }
      >
        <Table<TaskTypeConfig> rowKey="id" size="middle" loading={loading} dataSource={rows} columns={columns} pagination={{ pageSize: 10 }} />
      </Card>

      <Modal
        open={formOpen}
        title={editingRow ? '编辑: ' + String(editingRow.task_name ?? taskIdOf(editingRow)) : '新增任务类型'}
        width={700}
        onCancel={() => setFormOpen(false)}
        onOk={() => void save()}
        okText="保存"
        forceRender
      >
        <Form form={form} layout="vertical">
          <Form.Item label="任务ID" name="task_id" rules={[{ required: true, message: '请选择任务ID' }]}>
            <Select
              showSearch
              disabled={Boolean(editingRow)}
              options={taskIdOptions}
              onChange={(id: string) => form.setFieldValue('task_name', TASK_LABELS[id] ?? '')}
            />
          </Form.Item>
          <Form.Item label="任务名称" name="task_name" rules={[{ required: true, message: '请输入任务名称' }]}>
            <Select showSearch options={taskNameOptions} />
          </Form.Item>
          <Form.Item label="描述" name="description">
            <Input.TextArea rows={2} />
          </Form.Item>
          <Form.Item
            label="功能系数"
            name="level_multiplier"
            extra="系数范围: 0.5 - 10"
            rules={[
              { required: true, message: '请输入功能系数' },
              // The range stays under the field; the refusal says what is wrong with this value.
              { type: 'number', min: 0.5, max: 10, message: '功能系数超出范围，请填写 0.5 到 10 之间的数' },
            ]}
          >
            {/* No min/max here: an out-of-range value is refused with the range text, not silently clamped. */}
            <InputNumber step={0.1} precision={1} style={{ width: 160 }} />
          </Form.Item>
          <Form.Item label="主模型类型" name="primary_model_type" rules={[{ required: true, message: '请选择主模型类型' }]}>
            <Select options={MODEL_KIND_OPTIONS} onChange={() => form.setFieldValue('llm_model_id', null)} />
          </Form.Item>
          <Form.Item
            label="选择模型"
            name="llm_model_id"
            dependencies={['lock_model']}
            rules={[
              ({ getFieldValue }) => ({
                validator: (_, value) =>
                  getFieldValue('lock_model') && (value === null || value === undefined)
                    ? Promise.reject(new Error('锁定模型时必须指定模型'))
                    : Promise.resolve(),
              }),
            ]}
          >
            <Select
              allowClear
              placeholder="选择模型"
              options={modelsForKind(models, kind ?? 'drawing').map((m) => ({ value: m.id, label: m.name + ' (' + m.modelName + ')' }))}
            />
          </Form.Item>
          <div data-testid="billing-box" style={{ background: '#fafafa', border: '1px solid #f0f0f0', borderRadius: 6, padding: 12, marginBottom: 16 }}>
            {selectedModel ? (
              <>
                <div>计费模式：{selectedModel.billingMode}</div>
                <div>基础珀币：{selectedModel.baseCost}</div>
                <div>每K像素珀币：{selectedModel.perKCost ?? 5}</div>
                <div style={{ color: '#666' }}>最终珀币 = (基础珀币 + 每K像素珀币×(nk-1)) × 时长 × 功能系数</div>
                <div style={{ color: '#666' }}>{kind === 'video' ? '视频时长固定为1秒' : '图片时长固定为1秒'}</div>
              </>
            ) : (
              <Typography.Text type="secondary">请先选择主模型类型和模型</Typography.Text>
            )}
          </div>
          <Form.Item label="指定模型" name="lock_model">
            <Radio.Group
              options={[
                { value: true, label: '锁定' },
                { value: false, label: '不锁定' },
              ]}
            />
          </Form.Item>
          <Form.Item label="计费规则" name="billing_rule_id">
            <Select options={[{ value: null, label: '不关联' }]} />
          </Form.Item>
        </Form>
      </Modal>

      <Modal open={viewRow != null} title="任务类型详情" footer={null} onCancel={() => setViewRow(null)}>
        {viewRow && (
          <Descriptions column={1} size="small" bordered>
            <Descriptions.Item label="ID">{viewRow.id}</Descriptions.Item>
            <Descriptions.Item label="任务ID">{taskIdOf(viewRow)}</Descriptions.Item>
            <Descriptions.Item label="任务名称">{String(viewRow.task_name ?? '')}</Descriptions.Item>
            <Descriptions.Item label="显示名称">{taskTypeDisplayName(taskIdOf(viewRow), String(viewRow.task_name ?? ''))}</Descriptions.Item>
            <Descriptions.Item label="描述">{String(viewRow.description ?? '') || '-'}</Descriptions.Item>
            <Descriptions.Item label="主模型类型">{MODEL_KIND_LABELS[kindOf(viewRow)] ?? kindOf(viewRow)}</Descriptions.Item>
            <Descriptions.Item label="功能系数">{(multiplierOf(viewRow) ?? 0) + 'x'}</Descriptions.Item>
            <Descriptions.Item label="指定模型">{lockedOf(viewRow) ? '锁定 ' + (modelName(modelIdOf(viewRow)) ?? '未配置') : '用户可选'}</Descriptions.Item>
          </Descriptions>
        )}
      </Modal>

      <Modal
        open={detected != null}
        title={'发现 ' + (detected?.length ?? 0) + ' 个未配置的命令'}
        width={720}
        onCancel={() => setDetected(null)}
        footer={
          <Space>
            <Button onClick={() => setDetected(null)}>取消</Button>
            <Button type="primary" onClick={() => void batchAdd()}>
              批量添加 ({chosen.length})
            </Button>
          </Space>
        }
      >
        <Typography.Paragraph type="secondary">勾选要添加的命令，可单选或使用批量操作</Typography.Paragraph>
        <Space style={{ marginBottom: 12 }}>
          <Button size="small" onClick={() => setChosen((detected ?? []).map((d) => d.commandId))}>
            全选
          </Button>
          <Button size="small" onClick={() => setChosen([])}>
            取消全选
          </Button>
          <Button size="small" onClick={() => setChosen((detected ?? []).map((d) => d.commandId).filter((id) => !chosen.includes(id)))}>
            反选
          </Button>
        </Space>
        {detectedGroups.length === 0 ? (
          <Empty />
        ) : (
          detectedGroups.map(([group, items]) => (
            <div key={group} style={{ marginBottom: 12 }}>
              <Typography.Text strong>{group}</Typography.Text>
              {items.map((d) => (
                <div key={d.commandId} style={{ padding: '6px 0', borderBottom: '1px dashed #f0f0f0' }}>
                  <Checkbox
                    checked={chosen.includes(d.commandId)}
                    onChange={(e) =>
                      setChosen((c) => (e.target.checked ? [...c, d.commandId] : c.filter((id) => id !== d.commandId)))
                    }
                  >
                    {d.label}
                  </Checkbox>
                  <div style={{ color: '#999', fontSize: 12, marginLeft: 24 }}>
                    ID: {d.commandId} | 位置: {d.location}
                  </div>
                  {d.description && <div style={{ fontSize: 12, marginLeft: 24 }}>{d.description}</div>}
                  <div style={{ fontSize: 12, marginLeft: 24, color: '#666' }}>
                    初始参数: {d.defaultParams?.primary_model_type ?? '-'} | 系数: {d.defaultParams?.level_multiplier ?? 1}x
                  </div>
                </div>
              ))}
            </div>
          ))
        )}
      </Modal>
    </div>
  );
}

export default AdminTaskTypes;
