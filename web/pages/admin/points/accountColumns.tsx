// The columns of the accounts table, the last one holding each account's action buttons.
import { Button, Space, Tag, type TableColumnsType } from 'antd';
import { formatPoints } from '../../../shell/pointsFormat';
import { ACCOUNT_STATUS, accountPlanText, monthEnd, quotaText, yearEnd, type PointAccount } from '../pointsAdmin';
import type { AccountActions } from './useAccountActions';
import { fullTime, nameOf } from './pointsView';

function RowActions({ a, onTopup, actions }: { a: PointAccount; onTopup: (a: PointAccount) => void; actions: AccountActions }) {
  const { setUserStatus, archive, purge } = actions;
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
}

export function accountColumns(onTopup: (a: PointAccount) => void, actions: AccountActions): TableColumnsType<PointAccount> {
  return [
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
    { title: '操作', key: 'actions', render: (_: unknown, a) => <RowActions a={a} onTopup={onTopup} actions={actions} /> },
  ];
}
