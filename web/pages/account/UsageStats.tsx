// "消费与套餐": the subscription and balances, the task records and the recharge orders.
import { useCallback, useEffect, useState } from 'react';
import { Alert, Button, Card, Col, Row, Select, Space, Statistic, Table, Tabs, Tag, Typography } from 'antd';
import { shallow } from 'zustand/shallow';
import { useStore } from '../../shell/store';
import { getTaskRecords } from '../../services/tasks/taskApi';
import { TASK_LABELS } from '../../services/tasks/costEstimator';
import type { TaskRecord } from '../../services/cloud/taskTypes';
import { isoMinute, monthDay, monthDayMinute, toDate } from '../../shell/layout/dates';
import { getMySubscription, listOrders, type Order, type SubscriptionSummary } from './accountApi';
import {
  ORDER_STATUS_LABELS,
  ORDER_TYPE_LABELS,
  PAY_METHOD_LABELS,
  RECORD_STATUS_LABELS,
  STATUS_FILTERS,
  currentPlanText,
  elapsedText,
  expiryText,
} from './usage';
import { TASK_TYPE_NAMES } from '../../services/tasks/taskTypeNames';
import { formatPoints, pointsFormatter } from '../../shell/pointsFormat';

type Row = TaskRecord & { taskType?: string; startedAt?: string };

const PAGE_SIZE = 20;

export function UsageStats() {
  const store = useStore(
    (s) => ({
      pointsBalance: s.pointsBalance,
      resourcePack: s.resourcePack,
      monthlyQuota: s.monthlyQuota,
      monthlyConsumed: s.monthlyConsumed,
      planType: s.planType,
      planExpires: s.planExpires,
      planStart: s.planStart,
      subscription: s.subscription,
    }),
    shallow,
  );
  const [summary, setSummary] = useState<SubscriptionSummary | null>(null);
  const [summaryFailed, setSummaryFailed] = useState(false);
  const [orders, setOrders] = useState<Order[]>([]);
  const [records, setRecords] = useState<Row[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [taskType, setTaskType] = useState<string | undefined>();
  const [status, setStatus] = useState<string | undefined>();
  const [loadingRecords, setLoadingRecords] = useState(false);

  useEffect(() => {
    let alive = true;
    getMySubscription()
      .then((answer) => {
        if (!alive) return;
        if (answer?.success) {
          setSummary(answer);
          setSummaryFailed(false);
        } else setSummaryFailed(true);
      })
      .catch(() => alive && setSummaryFailed(true));
    listOrders()
      .then((list) => alive && setOrders(list))
      .catch(() => {
        /* the table stays as it was */
      });
    return () => {
      alive = false;
    };
  }, []);

  const loadRecords = useCallback(async () => {
    setLoadingRecords(true);
    try {
      const answer = await getTaskRecords({ page, pageSize: PAGE_SIZE, statusFilter: status, taskName: taskType });
      setRecords(answer.records as Row[]);
      setTotal(Number(answer.total) || 0);
    } catch {
      /* the table stays as it was */
    } finally {
      setLoadingRecords(false);
    }
  }, [page, status, taskType]);

  useEffect(() => {
    void loadRecords();
  }, [loadRecords]);

  const balance = summary?.points_balance ?? store.pointsBalance;
  const pack = summary?.resource_pack ?? store.resourcePack;
  const quota = summary?.monthly_info?.monthly_quota ?? store.monthlyQuota;
  const consumed = summary?.monthly_info?.monthly_consumed ?? store.monthlyConsumed;
  const planType = store.planType || summary?.subscription?.planType;
  const resetDate = toDate(summary?.monthly_info?.reset_date);
  const pageCost = records.reduce((sum, r) => sum + (Number(r.pointsCost) || 0), 0);

  const recordColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (v: string) => (toDate(v) ? monthDayMinute(toDate(v)!) : '-') },
    {
      title: '任务类型',
      key: 'type',
      render: (_: unknown, r: Row) => TASK_LABELS[r.taskType ?? ''] ?? TASK_LABELS[r.taskName ?? ''] ?? r.taskName ?? r.taskType ?? '-',
    },
    { title: '模型', dataIndex: 'model', render: (v: string) => v || '-' },
    {
      title: '消耗珀币',
      key: 'cost',
      render: (_: unknown, r: Row) => {
        if (r.refunded) return 0;
        const cost = Number(r.pointsCost) || 0;
        return cost > 0 ? cost : '-';
      },
    },
    { title: '退款', dataIndex: 'refunded', render: (v: unknown) => (v ? <Tag color="orange">已退款</Tag> : null) },
    { title: '状态', dataIndex: 'status', render: (v: string) => RECORD_STATUS_LABELS[v] ?? v },
    { title: '用时', key: 'elapsed', render: (_: unknown, r: Row) => elapsedText(r.createdAt, r.finishedAt) },
  ];

  const orderColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (v: string) => (toDate(v) ? isoMinute(toDate(v)!) : '-') },
    { title: '类型', dataIndex: 'planType', render: (v: string) => ORDER_TYPE_LABELS[v] ?? v ?? '-' },
    {
      title: '套餐',
      key: 'plan',
      render: (_: unknown, o: Order) => o.plan?.name || o.planName || (o.planId != null ? '#' + o.planId : '-'),
    },
    { title: '金额', dataIndex: 'amount', render: (v: unknown) => '¥ ' + (Number(v) || 0).toFixed(2) },
    {
      title: '赠送珀币',
      key: 'points',
      render: (_: unknown, o: Order) => {
        const p = o.pointsAward ?? o.points;
        return typeof p === 'number' ? formatPoints(p) : '-';
      },
    },
    { title: '支付方式', dataIndex: 'paymentMethod', render: (v: string) => PAY_METHOD_LABELS[v] ?? v ?? '-' },
    {
      title: '状态',
      dataIndex: 'status',
      render: (v: string) => (
        <Tag color={v === 'PAID' ? 'success' : v === 'PENDING' ? 'processing' : 'default'}>{ORDER_STATUS_LABELS[v] ?? v}</Tag>
      ),
    },
  ];

  return (
    <div>
      {summaryFailed && (
        <Alert
          type="warning"
          showIcon
          style={{ marginBottom: 16 }}
          message="订阅信息加载失败"
          description="无法获取订阅与珀币账户信息,请稍后刷新重试"
        />
      )}
      <Card title="我的订阅" style={{ marginBottom: 16 }}>
        <Row gutter={16}>
          <Col xs={12} md={6}>
            <Statistic title="珀币余额" value={balance} formatter={pointsFormatter} />
          </Col>
          <Col xs={12} md={6}>
            <Statistic title="资源包余额" value={pack} formatter={pointsFormatter} />
          </Col>
          <Col xs={12} md={6}>
            <Statistic title="月度额度" value={Math.max(0, quota - consumed)} suffix={'/ ' + formatPoints(quota)} formatter={pointsFormatter} />
          </Col>
          <Col xs={12} md={6}>
            <Statistic title="累计获得" value={summary?.total_earned ?? 0} formatter={pointsFormatter} />
          </Col>
        </Row>
        <div style={{ marginTop: 16, lineHeight: 2 }}>
          <div>
            当前套餐：<Typography.Text strong>{currentPlanText(planType, summary, store.subscription?.planName)}</Typography.Text>
          </div>
          <div>到期时间：{expiryText(planType, store.planExpires, store.planStart, summary)}</div>
          <div>
            月度已用：{formatPoints(consumed)} / {formatPoints(quota)} 珀币{resetDate ? '  ' + monthDay(resetDate) + ' 重置' : ''}
          </div>
        </div>
      </Card>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col xs={12}>
          <Card>
            <Statistic title="总消耗珀币（当前页）" value={pageCost} formatter={pointsFormatter} />
          </Card>
        </Col>
        <Col xs={12}>
          <Card>
            <Statistic title="总任务数（当前页）" value={records.length} />
          </Card>
        </Col>
      </Row>
      <Card>
        <Tabs
          items={[
            {
              key: 'records',
              label: `调用记录（${total}）`,
              children: (
                <>
                  <Space wrap style={{ marginBottom: 12 }}>
                    <Select
                      allowClear
                      placeholder="任务类型"
                      style={{ width: 180 }}
                      value={taskType}
                      onChange={(v) => {
                        setTaskType(v);
                        setPage(1);
                      }}
                      options={TASK_TYPE_NAMES.map(([value, label]) => ({ value, label }))}
                    />
                    <Select
                      allowClear
                      placeholder="状态"
                      style={{ width: 140 }}
                      value={status}
                      onChange={(v) => {
                        setStatus(v);
                        setPage(1);
                      }}
                      options={STATUS_FILTERS.map(([value, label]) => ({ value, label }))}
                    />
                    <Button
                      onClick={() => {
                        setTaskType(undefined);
                        setStatus(undefined);
                        setPage(1);
                      }}
                    >
                      重置
                    </Button>
                  </Space>
                  <Table<Row>
                    rowKey="id"
                    size="middle"
                    loading={loadingRecords}
                    dataSource={records}
                    columns={recordColumns}
                    pagination={{
                      current: page,
                      pageSize: PAGE_SIZE,
                      total,
                      showSizeChanger: false,
                      showTotal: (n) => `共 ${n} 条`,
                      onChange: setPage,
                    }}
                  />
                </>
              ),
            },
            {
              key: 'orders',
              label: `充值记录（${orders.length}）`,
              children: (
                <Table<Order>
                  rowKey="id"
                  size="middle"
                  dataSource={orders}
                  columns={orderColumns}
                  locale={{ emptyText: '暂无充值记录' }}
                  pagination={{ pageSize: 20 }}
                />
              ),
            },
          ]}
        />
      </Card>
    </div>
  );
}

export default UsageStats;
