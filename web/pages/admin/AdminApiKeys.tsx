// "API Key 管理": provider keys and their groups, and which key group each model uses. Keys are
// listed masked; one key is revealed only through its own request and kept in memory only.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import {
  App as AntApp,
  AutoComplete,
  Button,
  Card,
  Form,
  Input,
  InputNumber,
  Popconfirm,
  Select,
  Space,
  Table,
  Tag,
  Typography,
} from 'antd';
import { EyeInvisibleOutlined, EyeOutlined, RobotOutlined } from '@ant-design/icons';
import { adminApi, listOf } from './adminApi';
import type { ModelConfig } from '../../services/cloud/taskTypes';

export interface ApiKeyRow {
  id: number;
  name: string;
  keyValue: string;
  groupId?: string;
  isActive?: boolean;
  createdAt?: string;
}

interface GroupRow {
  name: string;
  key_count?: number;
}

/** First four characters, "****", last four. */
export function maskKey(value: string): string {
  if (!value) return '';
  if (value.includes('****')) return value;
  if (value.length <= 8) return '****';
  return value.slice(0, 4) + '****' + value.slice(-4);
}

type KeyDraft = { name: string; keyValue: string; groupId: string };
type ModelDraft = Pick<
  ModelConfig,
  'alias' | 'brand_alias' | 'provider' | 'base_url' | 'api_endpoint' | 'group_key' | 'sort_order' | 'visibility_mode' | 'icon_type'
>;

export function AdminApiKeys() {
  const { message } = AntApp.useApp();
  const [keys, setKeys] = useState<ApiKeyRow[]>([]);
  const [groups, setGroups] = useState<GroupRow[]>([]);
  const [models, setModels] = useState<ModelConfig[]>([]);
  const [loading, setLoading] = useState(false);
  const [adding, setAdding] = useState(false);
  const [revealed, setRevealed] = useState<Record<number, string>>({});
  const [editing, setEditing] = useState<{ id: number; draft: KeyDraft } | null>(null);
  const [editingModel, setEditingModel] = useState<{ id: number; draft: ModelDraft } | null>(null);
  const [addForm] = Form.useForm<KeyDraft>();

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const [k, g, m] = await Promise.allSettled([adminApi.getApiKeys(), adminApi.getKeyGroups(), adminApi.getModels()]);
      if (k.status === 'fulfilled') setKeys(listOf<ApiKeyRow>(k.value, 'keys'));
      if (g.status === 'fulfilled') setGroups(listOf<GroupRow>(g.value, 'groups'));
      if (m.status === 'fulfilled') setModels(listOf<ModelConfig>(m.value));
      const refused = [k, g, m].find((r) => r.status === 'rejected') as PromiseRejectedResult | undefined;
      if (refused) message.error('加载失败');
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const modelCount = (group: string) => models.filter((m) => m.group_key === group).length;
  const groupNames = [...new Set([...groups.map((g) => g.name), ...keys.map((k) => k.groupId ?? '').filter(Boolean)])];
  const nameTaken = (name: string, self?: number) => keys.some((k) => k.name === name && k.id !== self);

  const add = async () => {
    let values: KeyDraft;
    try {
      values = await addForm.validateFields();
    } catch {
      return;
    }
    try {
      await adminApi.createApiKey({ name: values.name.trim(), keyValue: values.keyValue.trim(), groupId: values.groupId.trim(), isActive: true });
      message.success('添加成功');
      addForm.resetFields();
      setAdding(false);
      await load();
    } catch {
      message.error('添加失败');
    }
  };

  const toggleReveal = async (row: ApiKeyRow) => {
    if (revealed[row.id] !== undefined) {
      setRevealed(({ [row.id]: _gone, ...rest }) => rest);
      return;
    }
    try {
      const answer = await adminApi.getApiKey(row.id);
      const value = answer?.keyValue ?? answer?.data?.keyValue ?? answer?.key?.keyValue ?? '';
      setRevealed((r) => ({ ...r, [row.id]: String(value) }));
    } catch {
      message.error('获取 Key 失败');
    }
  };

  const toggleActive = async (row: ApiKeyRow) => {
    try {
      await adminApi.updateApiKey(row.id, { isActive: !(row.isActive !== false) });
      await load();
    } catch {
      message.error('更新失败');
    }
  };

  const saveEdit = async () => {
    if (!editing) return;
    const { id, draft } = editing;
    const name = draft.name.trim();
    const group = draft.groupId.trim();
    if (!name) return void message.error('请输入名称');
    if (nameTaken(name, id)) return void message.error('名称 "' + name + '" 已存在');
    if (!group) return void message.error('Key 组名不能为空');
    const patch: Record<string, unknown> = { name, groupId: group };
    if (draft.keyValue.trim()) patch.keyValue = draft.keyValue.trim();
    try {
      await adminApi.updateApiKey(id, patch);
      message.success('已更新');
      setEditing(null);
      setRevealed(({ [id]: _gone, ...rest }) => rest);
      await load();
    } catch {
      message.error('保存失败');
    }
  };

  const remove = async (row: ApiKeyRow) => {
    try {
      await adminApi.deleteApiKey(row.id);
      message.success('已删除');
      await load();
    } catch {
      message.error('删除失败');
    }
  };

  const patchModel = async (id: number, patch: Record<string, unknown>) => {
    try {
      await adminApi.updateModel(id, patch);
      message.success('模型已更新');
      return true;
    } catch {
      message.error('保存失败');
      return false;
    }
  };

  const saveModel = async () => {
    if (!editingModel) return;
    if (await patchModel(editingModel.id, { ...editingModel.draft })) {
      setEditingModel(null);
      await load();
    }
  };

  const toggleModel = async (m: ModelConfig) => {
    if (await patchModel(m.id, { is_active: !(m.is_active !== false) })) await load();
  };

  const keyColumns = [
    {
      title: '名称',
      dataIndex: 'name',
      render: (v: string, row: ApiKeyRow) =>
        editing?.id === row.id ? (
          <Input size="small" value={editing.draft.name} onChange={(e) => setEditing({ id: row.id, draft: { ...editing.draft, name: e.target.value } })} />
        ) : (
          v
        ),
    },
    {
      title: 'API Key',
      dataIndex: 'keyValue',
      render: (v: string, row: ApiKeyRow) =>
        editing?.id === row.id ? (
          <Input.Password
            size="small"
            placeholder="留空则不修改"
            value={editing.draft.keyValue}
            onChange={(e) => setEditing({ id: row.id, draft: { ...editing.draft, keyValue: e.target.value } })}
          />
        ) : (
          <Space size={4}>
            <Typography.Text code data-testid="key-value">
              {revealed[row.id] !== undefined ? revealed[row.id] : maskKey(v)}
            </Typography.Text>
            <Button
              size="small"
              type="text"
              aria-label={revealed[row.id] !== undefined ? '隐藏' : '显示'}
              icon={revealed[row.id] !== undefined ? <EyeInvisibleOutlined /> : <EyeOutlined />}
              onClick={() => void toggleReveal(row)}
            />
          </Space>
        ),
    },
    {
      title: 'Key 组',
      dataIndex: 'groupId',
      render: (v: string, row: ApiKeyRow) =>
        editing?.id === row.id ? (
          <AutoComplete
            size="small"
            style={{ width: 160 }}
            value={editing.draft.groupId}
            options={groupNames.map((g) => ({ value: g }))}
            onChange={(g) => setEditing({ id: row.id, draft: { ...editing.draft, groupId: String(g) } })}
          />
        ) : v ? (
          <Tag color="geekblue">
            {v} · {modelCount(v)}个模型
          </Tag>
        ) : (
          <Tag>无分组</Tag>
        ),
    },
    {
      title: '状态',
      dataIndex: 'isActive',
      render: (v: boolean | undefined, row: ApiKeyRow) => (
        <Tag color={v !== false ? 'green' : 'default'} style={{ cursor: 'pointer' }} onClick={() => void toggleActive(row)}>
          {v !== false ? '启用' : '禁用'}
        </Tag>
      ),
    },
    { title: '创建时间', dataIndex: 'createdAt', render: (v: string) => (v ? new Date(v).toLocaleString('zh-CN', { hour12: false }) : '-') },
    {
      title: '操作',
      key: 'actions',
      render: (_: unknown, row: ApiKeyRow) =>
        editing?.id === row.id ? (
          <Space>
            <Button size="small" type="primary" onClick={() => void saveEdit()}>
              保存
            </Button>
            <Button size="small" onClick={() => setEditing(null)}>
              取消
            </Button>
          </Space>
        ) : (
          <Space>
            <Button size="small" onClick={() => setEditing({ id: row.id, draft: { name: row.name, keyValue: '', groupId: row.groupId ?? '' } })}>
              编辑
            </Button>
            <Popconfirm title="确认删除？" onConfirm={() => void remove(row)}>
              <Button size="small" danger>
                删除
              </Button>
            </Popconfirm>
          </Space>
        ),
    },
  ];

  const modelCell = (field: keyof ModelDraft, m: ModelConfig, shown: ReactNode, kind: 'text' | 'number' | 'visibility' | 'group' = 'text') => {
    if (editingModel?.id !== m.id) return shown;
    const draft = editingModel.draft;
    const set = (v: unknown) => setEditingModel({ id: m.id, draft: { ...draft, [field]: v } });
    if (kind === 'number') return <InputNumber size="small" value={draft[field] as number} onChange={(v) => set(v ?? 0)} style={{ width: 70 }} />;
    if (kind === 'visibility')
      return (
        <Select
          size="small"
          value={draft.visibility_mode || 'public'}
          onChange={set}
          options={[
            { value: 'public', label: '公开' },
            { value: 'private', label: '私有' },
          ]}
        />
      );
    if (kind === 'group')
      return (
        <AutoComplete
          size="small"
          style={{ width: 120 }}
          value={String(draft[field] ?? '')}
          options={groupNames.map((g) => ({ value: g }))}
          onChange={(v) => set(String(v))}
        />
      );
    return <Input size="small" value={String(draft[field] ?? '')} onChange={(e) => set(e.target.value)} />;
  };

  const modelColumns = [
    { title: '', key: 'icon', width: 36, render: (_: unknown, m: ModelConfig) => modelCell('icon_type', m, <RobotOutlined title={m.icon_type} />) },
    { title: '模型名', dataIndex: 'model_name' },
    { title: '显示名', key: 'alias', render: (_: unknown, m: ModelConfig) => modelCell('alias', m, m.alias || m.display_name || '-') },
    { title: '品牌', key: 'brand', render: (_: unknown, m: ModelConfig) => modelCell('brand_alias', m, m.brand_alias || '-') },
    { title: '供应商', key: 'provider', render: (_: unknown, m: ModelConfig) => modelCell('provider', m, m.provider || '-') },
    { title: 'Base URL', key: 'base', render: (_: unknown, m: ModelConfig) => modelCell('base_url', m, m.base_url || '-') },
    { title: 'API 端口', key: 'endpoint', render: (_: unknown, m: ModelConfig) => modelCell('api_endpoint', m, m.api_endpoint || '-') },
    { title: 'Key 组', key: 'group', render: (_: unknown, m: ModelConfig) => modelCell('group_key', m, m.group_key || '默认 Key', 'group') },
    { title: '排序', key: 'sort', render: (_: unknown, m: ModelConfig) => modelCell('sort_order', m, m.sort_order ?? '-', 'number') },
    {
      title: '权限',
      key: 'visibility',
      render: (_: unknown, m: ModelConfig) => modelCell('visibility_mode', m, m.visibility_mode === 'public' || !m.visibility_mode ? '公开' : '私有', 'visibility'),
    },
    {
      title: '状态',
      key: 'active',
      render: (_: unknown, m: ModelConfig) => (
        <Tag color={m.is_active !== false ? 'green' : 'default'} style={{ cursor: 'pointer' }} onClick={() => void toggleModel(m)}>
          {m.is_active !== false ? '启' : '禁'}
        </Tag>
      ),
    },
    {
      title: '操作',
      key: 'edit',
      render: (_: unknown, m: ModelConfig) =>
        editingModel?.id === m.id ? (
          <Space>
            <Button size="small" type="primary" onClick={() => void saveModel()}>
              保存
            </Button>
            <Button size="small" onClick={() => setEditingModel(null)}>
              取消
            </Button>
          </Space>
        ) : (
          <Button
            size="small"
            onClick={() =>
              setEditingModel({
                id: m.id,
                draft: {
                  alias: m.alias ?? '',
                  brand_alias: m.brand_alias ?? '',
                  provider: m.provider ?? '',
                  base_url: m.base_url ?? '',
                  api_endpoint: m.api_endpoint ?? '',
                  group_key: m.group_key ?? '',
                  sort_order: m.sort_order ?? 99,
                  visibility_mode: m.visibility_mode === 'private' ? 'private' : 'public',
                  icon_type: m.icon_type ?? '',
                },
              })
            }
          >
            编辑
          </Button>
        ),
    },
  ];

  return (
    <div>
      <Typography.Title level={4}>API Key 管理</Typography.Title>
      <Card
        title="Key 管理"
        style={{ marginBottom: 16 }}
        extra={
          <Button type={adding ? 'default' : 'primary'} onClick={() => setAdding((a) => !a)}>
            {adding ? '取消' : '添加 Key'}
          </Button>
        }
      >
        <Space wrap style={{ marginBottom: 12 }}>
          {groups.map((g) => (
            <Tag key={g.name} color="blue">
              {g.name} ({g.key_count ?? 0}Key / {modelCount(g.name)}模型)
            </Tag>
          ))}
        </Space>
        {adding && (
          <Form form={addForm} layout="inline" style={{ marginBottom: 12 }} requiredMark={false}>
            <Form.Item
              name="name"
              rules={[
                { required: true, whitespace: true, message: '请输入名称' },
                {
                  validator: (_, v) =>
                    v && nameTaken(String(v).trim()) ? Promise.reject(new Error('名称 "' + String(v).trim() + '" 已存在')) : Promise.resolve(),
                },
              ]}
            >
              <Input placeholder="名称" />
            </Form.Item>
            <Form.Item name="keyValue" rules={[{ required: true, whitespace: true, message: '请输入Key' }]}>
              <Input.Password placeholder="API Key" autoComplete="off" />
            </Form.Item>
            <Form.Item name="groupId" rules={[{ required: true, whitespace: true, message: '请选择或输入 Key 组名' }]}>
              <AutoComplete style={{ width: 180 }} placeholder="Key 组" options={groupNames.map((g) => ({ value: g }))} />
            </Form.Item>
            <Button type="primary" onClick={() => void add()}>
              添加
            </Button>
          </Form>
        )}
        <Table<ApiKeyRow> rowKey="id" size="small" loading={loading} dataSource={keys} columns={keyColumns} pagination={false} />
      </Card>
      <Card title="模型关联">
        <Table<ModelConfig> rowKey="id" size="small" loading={loading} dataSource={models} columns={modelColumns} pagination={{ pageSize: 20 }} scroll={{ x: true }} />
      </Card>
    </div>
  );
}

export default AdminApiKeys;
