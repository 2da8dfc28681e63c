// "账户总览": the accounts table with its search, status filter and batch actions.
import { Button, Input, Select, Space, Table } from 'antd';
import { ACCOUNT_STATUS, type PointAccount } from '../pointsAdmin';
import { accountColumns } from './accountColumns';
import { useAccountActions } from './useAccountActions';
import { useAccountList } from './useAccountList';

// Short columns (types, dates, figures) keep one line; the table scrolls sideways instead of
// breaking "包月" or a date into one character a line. Only the action buttons may wrap.
export const ACCOUNTS_TABLE_CSS = `
.points-accounts-table .ant-table-thead > tr > th,
.points-accounts-table .ant-table-tbody > tr > td:not(:last-child) { white-space: nowrap; }
`;

export function AccountsTab({ version, onTopup }: { version: number; onTopup: (a: PointAccount) => void }) {
  const list = useAccountList(version);
  const { rows, total, page, pageSize, status, loading, selected, setSelected, load } = list;
  const actions = useAccountActions({ rows, selected, setSelected, load });
  const { batch } = actions;

  return (
    <div>
      <Space wrap style={{ marginBottom: 12 }}>
        <Input.Search allowClear placeholder="搜索用户ID/昵称/手机/邮箱" style={{ width: 260 }} onSearch={list.searchFor} />
        <Select
          allowClear
          placeholder="状态"
          style={{ width: 120 }}
          value={status}
          onChange={list.filterStatus}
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
          onChange: list.turnPage,
        }}
        columns={accountColumns(onTopup, actions)}
      />
    </div>
  );
}
