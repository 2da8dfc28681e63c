// "数据统计": success rate, points spent and daily trends over the caller's tasks.
import { useEffect, useMemo, useState } from 'react';
import { App as AntApp, Card, Col, DatePicker, Progress, Row, Select, Space, Statistic, Table, Tag, Typography } from 'antd';
import dayjs from 'dayjs';
import type { AITask } from '../../services/cloud/taskTypes';
import { taskTypeName } from '../../services/tasks/taskTypeNames';
import { listTasks } from '../../services/tasks/taskLists';
import { RECORD_STATUS } from './taskRecords';
import { STAT_TYPES, dailyTrend, filterTasks, newest, summarize, typeShare, type StatFilter } from './statistics';

export function Statistics() {
  const { message } = AntApp.useApp();
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [filter, setFilter] = useState<StatFilter>({});

  useEffect(() => {
    listTasks()
      .then(setTasks)
      .catch(() => message.error('加载任务统计失败'));
  }, [message]);

  const shown = useMemo(() => filterTasks(tasks, filter), [tasks, filter]);
  const summary = summarize(shown);

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>数据统计</Typography.Title>
      <Typography.Paragraph type="secondary">统计任务成功率、珀币消耗、每日趋势等数据。</Typography.Paragraph>
      <Space style={{ marginBottom: 16 }}>
        <DatePicker.RangePicker
          onChange={(range) =>
            setFilter((f) => ({ ...f, from: range?.[0]?.format('YYYY-MM-DD'), to: range?.[1]?.format('YYYY-MM-DD') }))
          }
        />
        <Select
          allowClear
          placeholder="任务类型"
          style={{ width: 160 }}
          onChange={(type) => setFilter((f) => ({ ...f, type }))}
          options={STAT_TYPES.map(([value, label]) => ({ value, label }))}
        />
      </Space>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col span={6}><Card><Statistic title="总任务数" value={summary.total} /></Card></Col>
        <Col span={6}><Card><Statistic title="成功率" value={summary.successRate} suffix="%" /><Progress percent={summary.successRate} showInfo={false} /></Card></Col>
        <Col span={6}><Card><Statistic title="总消耗珀币" value={summary.points} /></Card></Col>
        <Col span={6}><Card><Statistic title="平均处理时长" value={summary.averageSeconds} suffix="秒" /></Card></Col>
      </Row>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col span={14}>
          <Card title="每日任务趋势">
            <Table
              size="small"
              rowKey="date"
              pagination={false}
              dataSource={dailyTrend(shown)}
              columns={[
                { title: '日期', dataIndex: 'date' },
                { title: '任务数', dataIndex: 'count' },
                { title: '成功', dataIndex: 'success' },
                { title: '失败', dataIndex: 'failed' },
                { title: '珀币', dataIndex: 'points' },
              ]}
            />
          </Card>
        </Col>
        <Col span={10}>
          <Card title="任务类型分布">
            {typeShare(shown).map((row) => (
              <div key={row.type}>
                <Space>
                  <span>{row.name}</span>
                  <span>{row.count}</span>
                </Space>
                <Progress percent={row.percent} />
              </div>
            ))}
          </Card>
        </Col>
      </Row>
      <Card title="最近任务">
        <Table<AITask>
          size="small"
          rowKey={(t) => String(t.id)}
          pagination={false}
          dataSource={newest(shown)}
          columns={[
            { title: '任务ID', dataIndex: 'id' },
            { title: '商品', dataIndex: 'productName', render: (v: string) => v || '-' },
            { title: '类型', dataIndex: 'taskType', render: (v: string) => (v ? taskTypeName(v) : '-') },
            { title: '状态', dataIndex: 'status', render: (v: string) => <Tag color={RECORD_STATUS[v]?.color}>{RECORD_STATUS[v]?.label ?? v}</Tag> },
            { title: '消耗珀币', dataIndex: 'costPoints', render: (v: number) => Number(v ?? 0) },
            { title: '创建时间', dataIndex: 'createdAt', render: (v: string) => (v ? dayjs(v).format('YYYY-MM-DD HH:mm') : '-') },
          ]}
        />
      </Card>
    </div>
  );
}

export default Statistics;
