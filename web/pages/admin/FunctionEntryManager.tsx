// "功能入口配置": the feature switches behind the side menu; which function pages ordinary users see.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Button, Card, Form, Input, Modal, Popconfirm, Select, Switch, Table, Typography } from 'antd';
import { loadFeatureSwitches } from '../../shell/featureSwitches';
import { adminApi, listOf } from './adminApi';
import { entryRoutes } from './taskTypeNames';
import { LOCATION_LABELS, entryDefaults, type FunctionEntry } from './functionEntries';

type Draft = Omit<FunctionEntry, 'id'>;

export function FunctionEntryManager() {
  const { message } = AntApp.useApp();
  const [entries, setEntries] = useState<FunctionEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [choice, setChoice] = useState<string | undefined>();
  const [form] = Form.useForm<Draft>();
  const routes = useMemo(() => entryRoutes(), []);
  const labelOf = (key: string) => routes.find((r) => r.key === key)?.label;

  const load = useCallback(async (): Promise<FunctionEntry[]> => {
    setLoading(true);
    try {
      const list = listOf<FunctionEntry>(await adminApi.getFunctionEntries());
      setEntries(list);
      return list;
    } catch {
      message.error('获取功能入口列表失败');
      return [];
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const update = async (entry: FunctionEntry, patch: Partial<FunctionEntry>, okText: string) => {
    try {
      await adminApi.updateFunctionEntry(entry.id, patch);
      message.success(okText);
      await load();
      // The menu of this session follows the switch at once.
      void loadFeatureSwitches();
    } catch {
      message.error('更新失败');
    }
  };

  const remove = async (entry: FunctionEntry) => {
    try {
      await adminApi.deleteFunctionEntry(entry.id);
      message.success('删除成功');
      await load();
      void loadFeatureSwitches();
    } catch {
      message.error('删除失败');
    }
  };

  const pick = (key: string) => {
    const route = routes.find((r) => r.key === key);
    if (!route) return;
    setChoice(key);
    form.setFieldsValue({ entry_key: key, entry_name: route.label, ...entryDefaults(key, route.route), is_active: true });
  };

  const openAdd = async () => {
    const list = await load();
    form.resetFields();
    setChoice(undefined);
    setFormOpen(true);
    const first = routes.find((r) => !list.some((e) => e.entry_key === r.key));
    if (first) pick(first.key);
  };

  const create = async () => {
    let values: Draft;
    try {
      values = await form.validateFields();
    } catch {
      return;
    }
    try {
      await adminApi.createFunctionEntry({ ...values });
      message.success('创建成功');
      setFormOpen(false);
      await load();
      void loadFeatureSwitches();
    } catch {
      message.error('创建失败');
    }
  };

  const added = (key: string) => entries.some((e) => e.entry_key === key);
  const allAdded = routes.every((r) => added(r.key));

  return (
    <div>
      <Typography.Title level={4}>功能入口配置</Typography.Title>
      <Card extra={<Button type="primary" onClick={() => void openAdd()}>添加功能入口</Button>}>
        <Table<FunctionEntry>
          rowKey="id"
          size="middle"
          loading={loading}
          dataSource={entries}
          pagination={{ pageSize: 20 }}
          columns={[
            { title: '标识', dataIndex: 'entry_key', render: (v: string) => <Typography.Text code>{v}</Typography.Text> },
            { title: '名称', key: 'name', render: (_: unknown, e) => labelOf(e.entry_key) ?? e.entry_name },
            {
              title: '开放给用户',
              key: 'open',
              render: (_: unknown, e) => (
                <Switch
                  data-testid={'entry-open-' + e.entry_key}
                  checkedChildren="已开放"
                  unCheckedChildren="待开放"
                  checked={e.is_open_to_users !== false}
                  onChange={(v) => void update(e, { is_open_to_users: v }, v ? '已开放给用户' : '已关闭用户访问')}
                />
              ),
            },
            {
              title: '启用 / 禁用',
              key: 'active',
              render: (_: unknown, e) => (
                <Switch checked={e.is_active !== false} onChange={(v) => void update(e, { is_active: v }, v ? '已启用' : '已停用')} />
              ),
            },
            {
              title: '操作',
              key: 'delete',
              render: (_: unknown, e) => (
                <Popconfirm title="确认删除" description="删除后不可恢复" onConfirm={() => void remove(e)}>
                  <Button size="small" danger>
                    删除
                  </Button>
                </Popconfirm>
              ),
            },
          ]}
        />
      </Card>

      <Modal open={formOpen} title="添加功能入口" onCancel={() => setFormOpen(false)} onOk={() => void create()} okText="创建" forceRender>
        <Form form={form} layout="vertical">
          <Form.Item label="从已注册页面选择">
            <Select
              value={choice}
              placeholder={allAdded ? '所有已注册功能页都已添加' : '选择未添加的功能页'}
              onChange={pick}
              options={routes.map((r) => ({
                value: r.key,
                disabled: added(r.key),
                label: r.label + '（' + r.key + '）' + (added(r.key) ? ' — 已添加' : ''),
              }))}
            />
          </Form.Item>
          <Form.Item label="入口标识" name="entry_key" rules={[{ required: true, message: '请选择功能页' }]}>
            <Input readOnly />
          </Form.Item>
          <Form.Item label="入口名称" name="entry_name">
            <Input readOnly />
          </Form.Item>
          <Form.Item label="入口位置" name="entry_location">
            <Select disabled options={Object.entries(LOCATION_LABELS).map(([value, label]) => ({ value, label }))} />
          </Form.Item>
          <Form.Item label="模型类型" name="model_type">
            <Select
              disabled
              options={[
                { value: 'drawing', label: 'drawing' },
                { value: 'language', label: 'language' },
                { value: 'video', label: 'video' },
              ]}
            />
          </Form.Item>
          <Form.Item label="开放给普通用户" name="is_open_to_users" valuePropName="checked">
            <Switch />
          </Form.Item>
          <Form.Item name="allow_user_select" hidden>
            <Input />
          </Form.Item>
          <Form.Item label="能力" name="capability">
            <Input readOnly />
          </Form.Item>
          <Form.Item label="启用" name="is_active" valuePropName="checked">
            <Switch />
          </Form.Item>
        </Form>
      </Modal>
    </div>
  );
}

export default FunctionEntryManager;
