// "珀币流水": the latest 50 changes of the user's points, refreshed every 10 s, with a CSV export.
import { useEffect, useState } from 'react';
import { Button, Card, Space, Table, Tag, Typography } from 'antd';
import { DownloadOutlined } from '@ant-design/icons';
import { getBillingRecords, type LedgerRow } from './accountApi';
import { KIND_LABELS, balanceAfter, ledgerAmount, ledgerCsv, ledgerTime } from './ledger';
import { typeLabel } from '../monitor/monitorText';

export const LEDGER_REFRESH_MS = 10000;

function saveCsv(text: string) {
  const blob = new Blob([text], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = '珀币流水_' + Date.now() + '.csv';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export function PointsHistory() {
  const [rows, setRows] = useState<LedgerRow[]>([]);

  useEffect(() => {
    let alive = true;
    const load = async () => {
      try {
        const answer = await getBillingRecords();
        if (alive && answer?.success && Array.isArray(answer.records)) setRows(answer.records);
      } catch {
        /* the table keeps what it shows */
      }
    };
    void load();
    const timer = setInterval(() => void load(), LEDGER_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);

  return (
    <Card
      title="珀币流水"
      extra={
        <Space>
          <Typography.Text type="secondary">最近 50 条（自动刷新）</Typography.Text>
          <Button icon={<DownloadOutlined />} onClick={() => saveCsv(ledgerCsv(rows))}>
            导出 CSV
          </Button>
        </Space>
      }
    >
      <Table<LedgerRow>
        rowKey="id"
        size="middle"
        dataSource={rows}
        pagination={{ pageSize: 20 }}
        columns={[
          { title: '时间', dataIndex: 'createdAt', render: (v: string) => ledgerTime(v) },
          {
            title: '类型',
            dataIndex: 'kind',
            render: (k: string) => <Tag color={KIND_LABELS[k]?.color}>{KIND_LABELS[k]?.label ?? k}</Tag>,
          },
          {
            title: '金额',
            key: 'amount',
            render: (_: unknown, row) => {
              const a = ledgerAmount(row);
              return <span style={{ color: a.color, fontWeight: a.color ? 600 : undefined }}>{a.text}</span>;
            },
          },
          { title: '任务', dataIndex: 'taskId', render: (id: number | null) => (id == null ? '-' : '#' + id) },
          { title: '用途', dataIndex: 'taskType', render: (t: string | null) => (t ? typeLabel(t) : '-') },
          {
            title: '当前余额',
            key: 'after',
            render: (_: unknown, row) => {
              const v = balanceAfter(row);
              return v == null ? '-' : v;
            },
          },
        ]}
      />
    </Card>
  );
}

export default PointsHistory;
