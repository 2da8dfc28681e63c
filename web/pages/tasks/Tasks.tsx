// "任务记录": the points records of the last 45 days, grouped per user, refreshed every 15 s.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Card, Select, Space, Switch, Table, Tag, Typography } from 'antd';
import type { TaskRecord } from '../../services/cloud/taskTypes';
import { getTaskRecords } from '../../services/tasks/taskApi';
import { useStore } from '../../shell/store';
import {
  RECORD_STATUS,
  durationText,
  groupRecords,
  isRefunded,
  pointsOf,
  shortTime,
  taskNameLabel,
  usersSeen,
  type RecordGroup,
} from './taskRecords';

export const RECORDS_REFRESH_MS = 15000;

const recordColumns = [
  { title: '任务编号', dataIndex: 'taskNo', key: 'taskNo', render: (v: string, r: TaskRecord) => <Typography.Text copyable style={{ whiteSpace: 'nowrap' }}>{v || String(r.id)}</Typography.Text> },
  { title: '用户', key: 'user', render: (_: unknown, r: TaskRecord) => r.userName || `#${r.userId ?? '-'}` },
  { title: '任务名称', dataIndex: 'taskName', key: 'taskName', render: (v: string) => <span style={{ whiteSpace: 'nowrap' }}>{taskNameLabel(v)}</span> },
  { title: '模型', dataIndex: 'model', key: 'model', render: (v: string) => v || '-' },
  {
    title: '状态',
    dataIndex: 'status',
    key: 'status',
    render: (v: string) => {
      const look = RECORD_STATUS[String(v ?? '').toLowerCase()];
      return <Tag color={look?.color ?? 'default'}>{look?.label ?? v ?? '-'}</Tag>;
    },
  },
  { title: '珀币', key: 'points', render: (_: unknown, r: TaskRecord) => String(pointsOf(r)) },
  { title: '退款', key: 'refunded', render: (_: unknown, r: TaskRecord) => (isRefunded(r) ? <Tag color="green">已退款</Tag> : '-') },
  { title: '创建时间', dataIndex: 'createdAt', key: 'createdAt', render: (v: string) => <span style={{ whiteSpace: 'nowrap' }}>{shortTime(v)}</span> },
  { title: '用时', key: 'duration', render: (_: unknown, r: TaskRecord) => durationText(r.createdAt, r.finishedAt) },
];

const groupColumns = [
  { title: '用户', dataIndex: 'userName', key: 'userName' },
  { title: '记录数', dataIndex: 'count', key: 'count', render: (n: number) => `${n} 条` },
  { title: '珀币合计', dataIndex: 'pointsTotal', key: 'pointsTotal' },
  { title: '最近时间', key: 'latest', render: (_: unknown, g: RecordGroup) => shortTime(g.records[0]?.createdAt) },
];

export function Tasks() {
  const { message } = AntApp.useApp();
  const me = useStore((s) => s.userInfo);
  const [all, setAll] = useState(true);
  const [userFilter, setUserFilter] = useState<number | string | undefined>();
  const [records, setRecords] = useState<TaskRecord[]>([]);
  const [groups, setGroups] = useState<RecordGroup[]>([]);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const userId = all ? userFilter : me?.id;
      const answer = await getTaskRecords({ page: 1, pageSize: 50, ...(userId !== undefined ? { userId } : {}) });
      setRecords(answer.records);
      setGroups(groupRecords(answer.records, answer.groups));
      setTotal(Number(answer.total) || answer.records.length);
    } catch {
      message.error('加载任务记录失败');
    } finally {
      setLoading(false);
    }
  }, [all, userFilter, me?.id, message]);

  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), RECORDS_REFRESH_MS);
    return () => clearInterval(timer);
  }, [load]);

  const users = useMemo(() => usersSeen(records), [records]);

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>任务记录</Typography.Title>
      <Typography.Paragraph type="secondary">
        保留45天的任务历史<span>（共 {total} 条）</span>
      </Typography.Paragraph>
      <Card>
        <Space style={{ marginBottom: 16 }}>
          <Switch checked={all} onChange={setAll} checkedChildren="全部" unCheckedChildren="仅自己" />
          {all && (
            <Select
              allowClear
              placeholder="按用户筛选"
              style={{ width: 200 }}
              value={userFilter}
              onChange={setUserFilter}
              options={users.map((u) => ({ value: u.id, label: u.label }))}
            />
          )}
        </Space>
        <Table<RecordGroup>
          rowKey="key"
          loading={loading}
          columns={groupColumns}
          dataSource={groups}
          pagination={false}
          expandable={{
            expandedRowKeys: groups.map((g) => g.key),
            showExpandColumn: false,
            expandedRowRender: (g) => (
              <Table<TaskRecord> rowKey={(r) => String(r.id)} size="small" columns={recordColumns} dataSource={g.records} pagination={false} />
            ),
          }}
        />
      </Card>
    </div>
  );
}

export default Tasks;
