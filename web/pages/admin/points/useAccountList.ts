// One page of the accounts table: its filters, paging, selection and loading.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi, refusalText } from '../adminApi';
import type { PointAccount } from '../pointsAdmin';

export function useAccountList(version: number) {
  const { message } = AntApp.useApp();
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

  // A new search or status filter starts again from the first page.
  const searchFor = (v: string) => {
    setSearch(v);
    setPage(1);
  };
  const filterStatus = (v: string | undefined) => {
    setStatus(v);
    setPage(1);
  };
  const turnPage = (p: number, s: number) => {
    setPage(p);
    setPageSize(s);
  };

  return { rows, total, page, pageSize, status, loading, selected, setSelected, load, searchFor, filterStatus, turnPage };
}
