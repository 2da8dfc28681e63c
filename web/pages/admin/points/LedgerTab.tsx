// "珀币明细" and "消费记录": one filtered, paged table of either kind.
import { Button, Input, Select, Space, Table } from 'antd';
import { CONSUMPTION_TYPES, LEDGER_TYPES } from '../pointsAdmin';
import { LEDGER_COLUMNS, type LedgerKind, type LedgerRowView } from './ledgerColumns';
import { nameOf } from './pointsView';
import { useLedger } from './useLedger';

export function LedgerTab({ kind }: { kind: LedgerKind }) {
  const { users, rows, total, page, setPage, loading, load, filters, applyFilters } = useLedger(kind);
  const typeOptions =
    kind === 'ledger'
      ? Object.entries(LEDGER_TYPES).map(([value, t]) => ({ value, label: t.label }))
      : CONSUMPTION_TYPES.map(([value, label]) => ({ value, label }));

  return (
    <div>
      <Space wrap style={{ marginBottom: 12 }}>
        <Select
          allowClear
          showSearch
          optionFilterProp="label"
          placeholder="选择用户"
          style={{ width: 240 }}
          value={filters.userId}
          onChange={filters.setUserId}
          options={users.slice(0, 1000).map((u) => ({ value: u.userId, label: nameOf(u) + ' (UID:' + u.userId + ')' }))}
        />
        <Select allowClear placeholder="类型" style={{ width: 140 }} value={filters.type} onChange={filters.setType} options={typeOptions} />
        <Input placeholder="开始日期 YYYY-MM-DD" style={{ width: 170 }} value={filters.start} onChange={(e) => filters.setStart(e.target.value)} />
        <Input placeholder="结束日期 YYYY-MM-DD" style={{ width: 170 }} value={filters.end} onChange={(e) => filters.setEnd(e.target.value)} />
        <Button type="primary" onClick={applyFilters}>
          搜索
        </Button>
        <Button onClick={() => void load()}>刷新</Button>
      </Space>
      <Table<LedgerRowView>
        rowKey="id"
        size="small"
        loading={loading}
        dataSource={rows}
        columns={LEDGER_COLUMNS[kind]}
        pagination={{ current: page, pageSize: 20, total, showTotal: (t) => `共 ${t} 条`, onChange: setPage }}
      />
    </div>
  );
}
