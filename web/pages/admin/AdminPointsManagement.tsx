// "珀币管理": every user's points account, ledger and consumption, with manual top-ups,
// subscriptions, disabling, archiving and permanent deletion.
import { useCallback, useEffect, useState } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Divider,
  Input,
  InputNumber,
  Modal,
  Radio,
  Row,
  Select,
  Space,
  Statistic,
  Table,
  Tabs,
  Tag,
  Typography,
} from 'antd';
import { adminApi, refusalText, serviceDetail } from './adminApi';
import { isoMinute, toDate } from '../../shell/layout/dates';
import { formatPoints, pointsFormatter } from '../../shell/pointsFormat';
import {
  ACCOUNT_STATUS,
  CONSUMPTION_STATUS_COLOURS,
  CONSUMPTION_TYPES,
  LEDGER_TYPES,
  accountPlanText,
  adjustOutcomeText,
  adjustRequest,
  batchResult,
  defaultAdjustRemark,
  monthEnd,
  packChange,
  packResult,
  quotaText,
  subscriptionPreview,
  yearEnd,
  type PointAccount,
} from './pointsAdmin';

interface Stats {
  totalAccounts?: number;
  totalBalance?: number;
  todayConsumption?: number;
  recentConsumeCount?: number;
  totalMonthlyQuota?: number;
  totalMonthlyConsumed?: number;
  totalResourcePack?: number;
  subscribedAccounts?: number;
  monthlySubscriptions?: number;
  yearlySubscriptions?: number;
}

const nameOf = (a: PointAccount) => a.nickname || a.username || String(a.userId);
const fullTime = (v: unknown) => {
  const d = toDate(v);
  return d ? isoMinute(d, true) : '-';
};

export function AdminPointsManagement() {
  const { message, modal } = AntApp.useApp();
  const [stats, setStats] = useState<Stats>({});
  const [tab, setTab] = useState('accounts');
  const [topupFor, setTopupFor] = useState<PointAccount | null>(null);
  const [accountsVersion, setAccountsVersion] = useState(0);

  const loadStats = useCallback(async () => {
    try {
      setStats((await adminApi.getPointsStats()) ?? {});
    } catch {
      /* the cards keep their figures */
    }
  }, []);

  useEffect(() => {
    void loadStats();
  }, [loadStats]);

  const n = (v: number | undefined) => v ?? 0;

  return (
    <div>
      <style>{ACCOUNTS_TABLE_CSS}</style>
      <Typography.Title level={4}>珀币管理</Typography.Title>
      <Typography.Paragraph type="secondary">管理员功能：查看和管理所有用户的珀币账户、珀币流水及消费记录。</Typography.Paragraph>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col xs={12} md={6}>
          <Card>
            <Statistic title="账户总数" value={n(stats.totalAccounts)} />
          </Card>
        </Col>
        <Col xs={12} md={6}>
          <Card>
            <Statistic title="总珀币余额" value={n(stats.totalBalance)} formatter={pointsFormatter} />
            <div style={{ fontSize: 12, color: '#666', marginTop: 4 }}>
              <div>包月用户数：{n(stats.monthlySubscriptions)}</div>
              <div>包年用户数：{n(stats.yearlySubscriptions)}</div>
              <div>资源包总额：{formatPoints(stats.totalResourcePack)}</div>
            </div>
          </Card>
        </Col>
        <Col xs={12} md={6}>
          <Card>
            <Statistic title="今日消耗" value={n(stats.todayConsumption)} />
          </Card>
        </Col>
        <Col xs={12} md={6}>
          <Card>
            <Statistic title="近7日消费笔数" value={n(stats.recentConsumeCount)} />
          </Card>
        </Col>
      </Row>
      <Button style={{ marginBottom: 16 }} onClick={() => void loadStats()}>
        刷新统计
      </Button>
      <Card>
        <Tabs
          activeKey={tab}
          onChange={setTab}
          items={[
            {
              key: 'accounts',
              label: '账户总览',
              children: <AccountsTab version={accountsVersion} onTopup={setTopupFor} message={message} modal={modal} />,
            },
            { key: 'ledger', label: '珀币明细', children: <LedgerTab kind="ledger" message={message} /> },
            { key: 'consumption', label: '消费记录', children: <LedgerTab kind="consumption" message={message} /> },
          ]}
        />
      </Card>
      <TopupDialog
        account={topupFor}
        onClose={() => setTopupFor(null)}
        onDone={() => {
          setTopupFor(null);
          void loadStats();
          setTab('accounts');
          setAccountsVersion((v) => v + 1);
        }}
        message={message}
      />
    </div>
  );
}

type MessageApi = ReturnType<typeof AntApp.useApp>['message'];
type ModalApi = ReturnType<typeof AntApp.useApp>['modal'];

function AccountsTab({
  version,
  onTopup,
  message,
  modal,
}: {
  version: number;
  onTopup: (a: PointAccount) => void;
  message: MessageApi;
  modal: ModalApi;
}) {
  const [rows, setRows] = useState<PointAccount[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(20);
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<string | undefined>();
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<number[]>([]);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const params: Record<string, unknown> = { page, page_size: pageSize };
      if (search.trim()) params.search = search.trim();
      if (status) params.status = status;
      if (status === 'archived') params.include_archived = true;
      const answer = await adminApi.getPointAccounts(params);
      setRows(Array.isArray(answer?.accounts) ? answer.accounts : []);
      setTotal(Number(answer?.total) || 0);
    } catch (error) {
      message.error(refusalText(error, '获取账户列表失败'));
    } finally {
      setLoading(false);
    }
  }, [page, pageSize, search, status, message]);

  useEffect(() => {
    void load();
  }, [load, version]);

  const setUserStatus = (a: PointAccount, verb: string, next: string) => {
    modal.confirm({
      title: verb + '用户',
      content: '确定要' + verb + '用户「' + nameOf(a) + '」吗？' + (next === 'deactivated' ? '注销后用户将无法登录。' : ''),
      onOk: async () => {
        try {
          await adminApi.updateUserStatus(a.userId, { status: next, reason: '管理员操作：' + verb });
          message.success('用户已' + verb);
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || verb + '失败');
        }
      },
    });
  };

  const archive = (a: PointAccount) => {
    let reason = '管理员手动归档';
    modal.confirm({
      title: '归档用户',
      content: (
        <div>
          <p>确定要归档用户「{nameOf(a)}」吗？</p>
          <div>归档后：</div>
          <div>- 用户无法登录</div>
          <div>- 账户数据将移到历史记录中保留</div>
          <div>- 珀币和消费记录等数据会保留快照</div>
          <Input.TextArea defaultValue={reason} rows={2} style={{ marginTop: 8 }} onChange={(e) => (reason = e.target.value)} />
        </div>
      ),
      onOk: async () => {
        try {
          await adminApi.archiveUser(a.userId, reason.trim() || '管理员手动归档');
          message.success('用户已归档到历史记录');
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || '归档失败');
        }
      },
    });
  };

  const purge = (a: PointAccount) => {
    modal.confirm({
      title: '永久删除用户',
      content: '确定要彻底删除用户「' + nameOf(a) + '」吗？此操作不可恢复，会清除该用户的所有关联数据（任务、订单、珀币等）。',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          const answer = await adminApi.permanentlyDeleteArchivedUser(a.userId);
          message.success(answer?.message || '已删除');
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || '删除失败');
        }
      },
    });
  };

  const batch = (verb: '启用' | '禁用' | '归档') => {
    const chosen = rows.filter((r) => selected.includes(r.userId));
    const count = chosen.length;
    modal.confirm({
      title: '批量' + verb + '用户',
      content: verb === '归档' ? '确定要归档选中的 ' + count + ' 个用户吗？归档后用户将无法登录。' : '确定要' + verb + '选中的 ' + count + ' 个用户吗？',
      onOk: async () => {
        let ok = 0;
        let failed = 0;
        for (const a of chosen) {
          try {
            if (verb === '归档') await adminApi.archiveUser(a.userId, '管理员批量归档');
            else
              await adminApi.updateUserStatus(a.userId, {
                status: verb === '启用' ? 'active' : 'disabled',
                reason: verb === '启用' ? '管理员批量启用' : '管理员批量禁用',
              });
            ok += 1;
          } catch {
            failed += 1;
          }
        }
        const text = batchResult(verb, ok, failed);
        if (failed === 0) message.success(text);
        else message.warning(text);
        setSelected([]);
        await load();
      },
    });
  };

  return (
    <div>
      <Space wrap style={{ marginBottom: 12 }}>
        <Input.Search
          allowClear
          placeholder="搜索用户ID/昵称/手机/邮箱"
          style={{ width: 260 }}
          onSearch={(v) => {
            setSearch(v);
            setPage(1);
          }}
        />
        <Select
          allowClear
          placeholder="状态"
          style={{ width: 120 }}
          value={status}
          onChange={(v) => {
            setStatus(v);
            setPage(1);
          }}
          options={Object.entries(ACCOUNT_STATUS).map(([value, s]) => ({ value, label: s.label }))}
        />
        <Button onClick={() => void load()}>刷新</Button>
        {selected.length > 0 && (
          <>
            <Button onClick={() => batch('启用')}>批量启用</Button>
            <Button onClick={() => batch('禁用')}>批量禁用</Button>
            <Button danger onClick={() => batch('归档')}>
              批量归档（删除）
            </Button>
            <Button onClick={() => setSelected([])}>取消选择</Button>
          </>
        )}
      </Space>
      <Table<PointAccount>
        rowKey="userId"
        size="small"
        className="points-accounts-table"
        loading={loading}
        dataSource={rows}
        scroll={{ x: 'max-content' }}
        rowSelection={{ selectedRowKeys: selected, onChange: (keys) => setSelected(keys as number[]) }}
        pagination={{
          current: page,
          pageSize,
          total,
          showSizeChanger: true,
          showTotal: (t) => `共 ${t} 条`,
          onChange: (p, s) => {
            setPage(p);
            setPageSize(s);
          },
        }}
        columns={[
          { title: '用户名', key: 'name', render: (_: unknown, a) => nameOf(a) },
          { title: '帐户', key: 'account', render: (_: unknown, a) => a.phone || a.email || '-' },
          { title: '类型', key: 'plan', render: (_: unknown, a) => accountPlanText(a.planType) },
          { title: '资源包', dataIndex: 'resourcePack', render: (v: number) => formatPoints(v) },
          { title: '月额度', key: 'quota', render: (_: unknown, a) => quotaText(a) },
          { title: '月尾期', key: 'monthEnd', render: (_: unknown, a) => monthEnd(a) },
          { title: '年尾期', key: 'yearEnd', render: (_: unknown, a) => yearEnd(a) },
          {
            title: '状态',
            dataIndex: 'status',
            render: (s: string) => <Tag color={ACCOUNT_STATUS[s]?.color}>{ACCOUNT_STATUS[s]?.label ?? s}</Tag>,
          },
          { title: '注册时间', dataIndex: 'createdAt', render: (v: string) => fullTime(v) },
          {
            title: '操作',
            key: 'actions',
            render: (_: unknown, a) => {
              const archived = a.status === 'archived';
              return (
                <Space size={4} wrap>
                  <Button size="small" type="primary" onClick={() => onTopup(a)}>
                    充值
                  </Button>
                  {archived ? (
                    <Button size="small" onClick={() => setUserStatus(a, '恢复', 'active')}>
                      恢复
                    </Button>
                  ) : a.status === 'disabled' ? (
                    <Button size="small" onClick={() => setUserStatus(a, '启用', 'active')}>
                      启用
                    </Button>
                  ) : (
                    <Button size="small" onClick={() => setUserStatus(a, '禁用', 'disabled')}>
                      禁用
                    </Button>
                  )}
                  {!archived &&
                    (a.status === 'deactivated' ? (
                      <Button size="small" onClick={() => setUserStatus(a, '恢复', 'active')}>
                        恢复
                      </Button>
                    ) : (
                      <Button size="small" onClick={() => setUserStatus(a, '注销', 'deactivated')}>
                        注销
                      </Button>
                    ))}
                  {archived ? (
                    <Button size="small" danger onClick={() => purge(a)}>
                      永久删除
                    </Button>
                  ) : (
                    <Button size="small" danger onClick={() => archive(a)}>
                      删除
                    </Button>
                  )}
                </Space>
              );
            },
          },
        ]}
      />
    </div>
  );
}

interface LedgerRowView {
  id: number;
  createdAt?: string;
  userId?: number;
  username?: string;
  typeLabel?: string;
  type?: string;
  amount?: number;
  balanceAfter?: number;
  remark?: string;
  taskTypeLabel?: string;
  modelName?: string;
  resolution?: string;
  pointsCost?: number;
  refunded?: boolean;
  pointsBefore?: number;
  pointsAfter?: number;
  status?: string;
}

function LedgerTab({ kind, message }: { kind: 'ledger' | 'consumption'; message: MessageApi }) {
  const [users, setUsers] = useState<PointAccount[]>([]);
  const [rows, setRows] = useState<LedgerRowView[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [userId, setUserId] = useState<number | undefined>();
  const [type, setType] = useState<string | undefined>();
  const [start, setStart] = useState('');
  const [end, setEnd] = useState('');
  const [query, setQuery] = useState({ userId: undefined as number | undefined, type: undefined as string | undefined, start: '', end: '' });
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    adminApi
      .getPointAccounts({ page: 1, page_size: 1000 })
      .then((answer) => setUsers(Array.isArray(answer?.accounts) ? answer.accounts : []))
      .catch(() => setUsers([]));
  }, []);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const params: Record<string, unknown> = { page, page_size: 20 };
      if (query.userId !== undefined) params.user_id = query.userId;
      if (query.type) params[kind === 'ledger' ? 'type' : 'task_type'] = query.type;
      if (/^\d{4}-\d{2}-\d{2}$/.test(query.start)) params.start_date = query.start;
      if (/^\d{4}-\d{2}-\d{2}$/.test(query.end)) params.end_date = query.end;
      const answer = kind === 'ledger' ? await adminApi.getPointTransactions(params) : await adminApi.getConsumptionRecords(params);
      const list = kind === 'ledger' ? answer?.transactions : answer?.records;
      setRows(Array.isArray(list) ? list : []);
      setTotal(Number(answer?.total) || 0);
    } catch {
      message.error(kind === 'ledger' ? '获取珀币流水失败' : '获取消费记录失败');
    } finally {
      setLoading(false);
    }
  }, [kind, page, query, message]);

  useEffect(() => {
    void load();
  }, [load]);

  const userText = (r: LedgerRowView) => (r.username ?? '') + (r.userId !== undefined ? ' (UID:' + r.userId + ')' : '');
  const typeOptions =
    kind === 'ledger'
      ? Object.entries(LEDGER_TYPES).map(([value, t]) => ({ value, label: t.label }))
      : CONSUMPTION_TYPES.map(([value, label]) => ({ value, label }));

  const ledgerColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (v: string) => fullTime(v) },
    { title: '用户', key: 'user', render: (_: unknown, r: LedgerRowView) => userText(r) },
    {
      title: '类型',
      dataIndex: 'typeLabel',
      render: (v: string) => {
        const colour = Object.values(LEDGER_TYPES).find((t) => t.label === v)?.color;
        return <Tag color={colour}>{v}</Tag>;
      },
    },
    {
      title: '变动',
      dataIndex: 'amount',
      render: (v: number) => <span style={{ color: v > 0 ? '#52c41a' : v < 0 ? '#ff4d4f' : undefined }}>{v > 0 ? '+' + v : v}</span>,
    },
    { title: '余额', dataIndex: 'balanceAfter' },
    { title: '备注', dataIndex: 'remark' },
  ];

  const consumptionColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (v: string) => fullTime(v) },
    { title: '用户', key: 'user', render: (_: unknown, r: LedgerRowView) => r.username ?? '-' },
    { title: '任务类型', dataIndex: 'taskTypeLabel' },
    { title: '模型', dataIndex: 'modelName' },
    { title: '分辨率', dataIndex: 'resolution' },
    {
      title: '消耗珀币',
      key: 'cost',
      render: (_: unknown, r: LedgerRowView) => (r.refunded ? '0' : <span style={{ color: '#ff4d4f' }}>-{r.pointsCost ?? 0}</span>),
    },
    { title: '退款', dataIndex: 'refunded', render: (v: boolean) => (v ? <Tag color="orange">已退款</Tag> : null) },
    { title: '余额变化', key: 'change', render: (_: unknown, r: LedgerRowView) => (r.pointsBefore ?? '-') + ' → ' + (r.pointsAfter ?? '-') },
    { title: '状态', dataIndex: 'status', render: (v: string) => <Tag color={CONSUMPTION_STATUS_COLOURS[v]}>{v}</Tag> },
  ];

  return (
    <div>
      <Space wrap style={{ marginBottom: 12 }}>
        <Select
          allowClear
          showSearch
          optionFilterProp="label"
          placeholder="选择用户"
          style={{ width: 240 }}
          value={userId}
          onChange={setUserId}
          options={users.slice(0, 1000).map((u) => ({ value: u.userId, label: nameOf(u) + ' (UID:' + u.userId + ')' }))}
        />
        <Select allowClear placeholder="类型" style={{ width: 140 }} value={type} onChange={setType} options={typeOptions} />
        <Input placeholder="开始日期 YYYY-MM-DD" style={{ width: 170 }} value={start} onChange={(e) => setStart(e.target.value)} />
        <Input placeholder="结束日期 YYYY-MM-DD" style={{ width: 170 }} value={end} onChange={(e) => setEnd(e.target.value)} />
        <Button
          type="primary"
          onClick={() => {
            setPage(1);
            setQuery({ userId, type, start: start.trim(), end: end.trim() });
          }}
        >
          搜索
        </Button>
        <Button onClick={() => void load()}>刷新</Button>
      </Space>
      <Table<LedgerRowView>
        rowKey="id"
        size="small"
        loading={loading}
        dataSource={rows}
        columns={kind === 'ledger' ? ledgerColumns : consumptionColumns}
        pagination={{ current: page, pageSize: 20, total, showTotal: (t) => `共 ${t} 条`, onChange: setPage }}
      />
    </div>
  );
}

// Short columns (types, dates, figures) keep one line; the table scrolls sideways instead of
// breaking "包月" or a date into one character a line. Only the action buttons may wrap.
const ACCOUNTS_TABLE_CSS = `
.points-accounts-table .ant-table-thead > tr > th,
.points-accounts-table .ant-table-tbody > tr > td:not(:last-child) { white-space: nowrap; }
`;

function TopupDialog({
  account,
  onClose,
  onDone,
  message,
}: {
  account: PointAccount | null;
  onClose: () => void;
  onDone: () => void;
  message: MessageApi;
}) {
  const [change, setChange] = useState(0);
  const [result, setResult] = useState(0);
  const [kind, setKind] = useState<'monthly' | 'yearly'>('monthly');
  const [points, setPoints] = useState(0);
  const [count, setCount] = useState(1);
  // null until the administrator types one: the default then follows the sign of the change.
  const [remark, setRemark] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!account) return;
    setChange(0);
    setResult(account.resourcePack);
    setKind('monthly');
    setPoints(0);
    setCount(1);
    setRemark(null);
  }, [account]);

  if (!account) return null;
  const current = account.resourcePack;
  const preview = subscriptionPreview(kind, points, count);
  const holder = Boolean(account.planType);
  const remarkText = remark ?? defaultAdjustRemark(change, nameOf(account));

  const adjust = async () => {
    if (change === 0) return void message.warning('请填写新增数量');
    setBusy(true);
    try {
      const body = adjustRequest(account.userId, change, remarkText);
      const answer = await adminApi.adjustPoints(body);
      message.success(adjustOutcomeText(body.action, body.amount, current, answer));
      onDone();
    } catch (error) {
      message.error(serviceDetail(error) || '充值失败');
    } finally {
      setBusy(false);
    }
  };

  const subscribe = async () => {
    if (!(points > 0)) return void message.warning('请填写月度珀币数量');
    setBusy(true);
    try {
      const answer = await adminApi.setSubscription({ userId: account.userId, action: 'add', amount: points, remark: preview.remark });
      message.success('包月/包年开通成功: 月度额度 ' + (answer?.monthlyQuota ?? points) + ' 珀币 × ' + count + (kind === 'yearly' ? '年' : '月'));
      onDone();
    } catch (error) {
      message.error(serviceDetail(error) || '操作失败');
    } finally {
      setBusy(false);
    }
  };

  const cancelSubscription = async () => {
    setBusy(true);
    try {
      await adminApi.setSubscription({ userId: account.userId, action: 'add', amount: 0, remark: 'cancel' });
      message.success('订阅已取消');
      onDone();
    } catch (error) {
      message.error(serviceDetail(error) || '操作失败');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal open title={'充值 - ' + nameOf(account)} width={540} footer={null} onCancel={onClose}>
      <Space direction="vertical" style={{ width: '100%' }}>
        <div>
          总余额: {formatPoints(account.balance)} 珀币 · 资源包: {formatPoints(current)}
          {holder && (
            <span>
              {' '}
              · 月度剩余: {formatPoints(Math.max(0, account.monthlyQuota - account.monthlyConsumed))}/ {formatPoints(account.monthlyQuota)}
            </span>
          )}
        </div>
        <Divider orientation="left" style={{ margin: '8px 0' }}>
          资源包
        </Divider>
        <Space wrap data-testid="pack-line">
          <span>资源包: {current} +</span>
          <InputNumber
            aria-label="新增数量"
            value={change}
            onChange={(v) => {
              const c = Number(v) || 0;
              setChange(c);
              setResult(packResult(current, c));
            }}
          />
          <span>=</span>
          <InputNumber
            aria-label="结果"
            min={0}
            value={result}
            onChange={(v) => {
              const r = Math.max(0, Number(v) || 0);
              setResult(r);
              setChange(packChange(current, r));
            }}
          />
          <span>珀币</span>
        </Space>
        <Button type="primary" disabled={change === 0} loading={busy} onClick={() => void adjust()}>
          确认充值
        </Button>
        <Divider orientation="left" style={{ margin: '8px 0' }}>
          包月/包年
        </Divider>
        <Radio.Group value={kind} onChange={(e) => setKind(e.target.value)}>
          <Radio value="monthly">包月</Radio>
          <Radio value="yearly">包年</Radio>
        </Radio.Group>
        <Space wrap>
          <InputNumber aria-label="月度珀币" min={0} value={points} onChange={(v) => setPoints(Math.max(0, Number(v) || 0))} />
          <InputNumber aria-label="数量" min={1} max={60} precision={0} value={count} onChange={(v) => setCount(Math.min(60, Math.max(1, Number(v) || 1)))} />
          <span data-testid="subscription-months">{preview.monthsLine}</span>
        </Space>
        <div style={{ color: '#666' }}>{preview.periodLine}</div>
        <div style={{ color: '#999', fontSize: 12 }}>{preview.note}</div>
        <Space>
          <Button type="primary" disabled={!(points > 0)} loading={busy} onClick={() => void subscribe()}>
            开通订阅
          </Button>
          {holder && (
            <Button danger loading={busy} onClick={() => void cancelSubscription()}>
              取消订阅
            </Button>
          )}
        </Space>
        <Divider style={{ margin: '8px 0' }} />
        <Input addonBefore="备注" value={remarkText} onChange={(e) => setRemark(e.target.value)} />
      </Space>
    </Modal>
  );
}

export default AdminPointsManagement;
