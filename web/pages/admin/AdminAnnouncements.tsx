// "公告管理": notices for all users and alerts for administrators. Every change tells the
// notification centre to reload.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Button, Card, Form, Input, Modal, Popconfirm, Select, Space, Switch, Table, Tag, Tooltip, Typography } from 'antd';
import { CloseCircleOutlined, ExclamationCircleOutlined, InfoCircleOutlined } from '@ant-design/icons';
import { adminApi, listOf } from './adminApi';
import { ANNOUNCEMENT_CHANGED_EVENT, LEVELS, levelOf, type Announcement } from '../../shell/layout/notices';
import { nextSort, sortAnnouncements, type SortState } from './announcementSort';

export const TYPE_LABELS: Record<string, string> = { public: '全员公告', admin_alert: '管理员告警' };

export const announcementChanged = () => window.dispatchEvent(new Event(ANNOUNCEMENT_CHANGED_EVENT));

/** Deletes one by one; answers how many went. */
export async function deleteAnnouncements(ids: Array<number | string>): Promise<number> {
  let ok = 0;
  for (const id of ids) {
    try {
      await adminApi.deleteAnnouncement(id);
      ok += 1;
    } catch {
      /* counted as not deleted */
    }
  }
  return ok;
}

function LevelIcon({ level }: { level: string }) {
  const color = levelOf(level).color;
  if (level === 'error') return <CloseCircleOutlined style={{ color }} />;
  if (level === 'warning') return <ExclamationCircleOutlined style={{ color }} />;
  return <InfoCircleOutlined style={{ color }} />;
}

type FormValues = { title: string; content: string; type: string; level: string; active: boolean };

export function AdminAnnouncements() {
  const { message, modal } = AntApp.useApp();
  const [items, setItems] = useState<Announcement[]>([]);
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<Array<number | string>>([]);
  const [sort, setSort] = useState<SortState>({ column: 'createdAt', direction: 'desc' });
  const [editing, setEditing] = useState<Announcement | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [form] = Form.useForm<FormValues>();

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setItems(listOf<Announcement>(await adminApi.getAnnouncements({ active_only: false })));
    } catch {
      message.error('加载公告列表失败');
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const sorted = useMemo(() => sortAnnouncements(items, sort), [items, sort]);

  const header = (column: SortState['column'], text: string) => (
    <span style={{ cursor: 'pointer', userSelect: 'none' }} onClick={() => setSort((s) => nextSort(s, column))}>
      {text}
      {sort.column === column ? (sort.direction === 'asc' ? ' ↑' : ' ↓') : ''}
    </span>
  );

  const openForm = (a: Announcement | null) => {
    setEditing(a);
    form.resetFields();
    form.setFieldsValue(
      a
        ? { title: a.title, content: a.content, type: a.type, level: a.level, active: a.active !== false }
        : { title: '', content: '', type: 'public', level: 'info', active: true },
    );
    setFormOpen(true);
  };

  const save = async () => {
    let values: FormValues;
    try {
      values = await form.validateFields();
    } catch {
      return;
    }
    try {
      if (editing) await adminApi.updateAnnouncement(editing.id, { ...values });
      else await adminApi.createAnnouncement({ ...values });
      message.success(editing ? '公告已更新' : '公告已创建');
      setFormOpen(false);
      announcementChanged();
      await load();
    } catch {
      message.error('操作失败');
    }
  };

  const toggle = async (a: Announcement, active: boolean) => {
    try {
      await adminApi.updateAnnouncement(a.id, { active });
      message.success(active ? '已启用' : '已停用');
      announcementChanged();
      await load();
    } catch {
      message.error('操作失败');
    }
  };

  const removeOne = async (a: Announcement) => {
    try {
      await adminApi.deleteAnnouncement(a.id);
      message.success('公告已删除');
      announcementChanged();
      setSelected((s) => s.filter((id) => id !== a.id));
      await load();
    } catch {
      message.error('操作失败');
    }
  };

  const removeSelected = () => {
    const ids = [...selected];
    modal.confirm({
      title: '确定删除选中的 ' + ids.length + ' 条公告？',
      content: '此操作不可恢复',
      okButtonProps: { danger: true },
      onOk: async () => {
        const ok = await deleteAnnouncements(ids);
        message.info('已删除 ' + ok + '/' + ids.length + ' 条');
        setSelected([]);
        announcementChanged();
        await load();
      },
    });
  };

  const clearAll = () => {
    const ids = items.map((a) => a.id);
    modal.confirm({
      title: '确定清除全部 ' + ids.length + ' 条公告？',
      content: '此操作不可恢复，会删除所有公告和告警',
      okButtonProps: { danger: true },
      onOk: async () => {
        const ok = await deleteAnnouncements(ids);
        message.info('已清除 ' + ok + '/' + ids.length + ' 条');
        setSelected([]);
        announcementChanged();
        await load();
      },
    });
  };

  return (
    <div>
      <Card
        title={
          <Space>
            <span>公告管理</span>
            <Tag>{items.length} 条</Tag>
          </Space>
        }
        extra={
          <Space>
            {selected.length > 0 && (
              <>
                <span>已选 {selected.length} 项</span>
                <Button danger onClick={removeSelected}>
                  删除选中
                </Button>
              </>
            )}
            <Tooltip title="删除全部公告和告警">
              <Button danger disabled={items.length === 0} onClick={clearAll}>
                全部清除
              </Button>
            </Tooltip>
            <Button type="primary" onClick={() => openForm(null)}>
              新建公告
            </Button>
          </Space>
        }
      >
        <Table<Announcement>
          rowKey="id"
          size="middle"
          loading={loading}
          dataSource={sorted}
          pagination={{ pageSize: 20 }}
          rowSelection={{ selectedRowKeys: selected, onChange: (keys) => setSelected(keys as Array<number | string>) }}
          columns={[
            { title: header('id', 'ID'), dataIndex: 'id', width: 80 },
            {
              title: '标题',
              key: 'title',
              render: (_: unknown, a) => (
                <Space style={{ cursor: 'pointer' }} onClick={() => openForm(a)}>
                  <LevelIcon level={a.level} />
                  <Typography.Text strong={a.level === 'error'}>{a.title}</Typography.Text>
                </Space>
              ),
            },
            { title: header('type', '类型'), dataIndex: 'type', render: (t: string) => <Tag color={t === 'admin_alert' ? 'red' : 'blue'}>{TYPE_LABELS[t] ?? t}</Tag> },
            { title: header('level', '级别'), dataIndex: 'level', render: (l: string) => <Tag color={levelOf(l).color}>{LEVELS[l]?.label ?? l}</Tag> },
            {
              title: '状态',
              key: 'active',
              render: (_: unknown, a) => <Switch checked={a.active !== false} onChange={(v) => void toggle(a, v)} />,
            },
            {
              title: header('createdAt', '创建时间'),
              dataIndex: 'createdAt',
              render: (v: string) => (v ? new Date(v).toLocaleString('zh-CN', { hour12: false }) : '-'),
            },
            {
              title: '操作',
              key: 'delete',
              render: (_: unknown, a) => (
                <Popconfirm title="确定删除此公告？" onConfirm={() => void removeOne(a)}>
                  <Button size="small" danger>
                    删除
                  </Button>
                </Popconfirm>
              ),
            },
          ]}
        />
      </Card>

      <Modal open={formOpen} width={600} title={editing ? '编辑公告' : '新建公告'} onCancel={() => setFormOpen(false)} onOk={() => void save()} forceRender>
        <Form form={form} layout="vertical">
          <Form.Item label="标题" name="title" rules={[{ required: true, whitespace: true, message: '请输入标题' }, { max: 100, message: '标题最多100个字符' }]}>
            <Input maxLength={100} showCount />
          </Form.Item>
          <Form.Item label="内容" name="content" rules={[{ required: true, whitespace: true, message: '请输入内容' }]}>
            <Input.TextArea rows={5} />
          </Form.Item>
          <Form.Item label="类型" name="type">
            <Select
              options={[
                { value: 'public', label: '全员公告（所有用户可见）' },
                { value: 'admin_alert', label: '管理员告警（仅管理员）' },
              ]}
            />
          </Form.Item>
          <Form.Item label="级别" name="level">
            <Select options={Object.entries(LEVELS).map(([value, l]) => ({ value, label: l.label }))} />
          </Form.Item>
          <Form.Item label="启用" name="active" valuePropName="checked">
            <Switch />
          </Form.Item>
        </Form>
      </Modal>
    </div>
  );
}

export default AdminAnnouncements;
