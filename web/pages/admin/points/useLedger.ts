// The ledger and consumption lists: the user choices, the filters as typed and as last
// searched, paging and loading. Only "搜索" applies the typed filters.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '../adminApi';
import type { PointAccount } from '../pointsAdmin';
import type { LedgerKind, LedgerRowView } from './ledgerColumns';

const DAY = /^\d{4}-\d{2}-\d{2}$/;

export function useLedger(kind: LedgerKind) {
  const { message } = AntApp.useApp();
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
      if (DAY.test(query.start)) params.start_date = query.start;
      if (DAY.test(query.end)) params.end_date = query.end;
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

  const applyFilters = () => {
    setPage(1);
    setQuery({ userId, type, start: start.trim(), end: end.trim() });
  };

  return {
    users,
    rows,
    total,
    page,
    setPage,
    loading,
    load,
    filters: { userId, setUserId, type, setType, start, setStart, end, setEnd },
    applyFilters,
  };
}
