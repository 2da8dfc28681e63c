// The columns of the two ledger tabs: points movements, and what each task consumed.
import { Tag, type TableColumnsType } from 'antd';
import { CONSUMPTION_STATUS_COLOURS, LEDGER_TYPES } from '../pointsAdmin';
import { fullTime } from './pointsView';

export type LedgerKind = 'ledger' | 'consumption';

export interface LedgerRowView {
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

const userText = (r: LedgerRowView) => (r.username ?? '') + (r.userId !== undefined ? ' (UID:' + r.userId + ')' : '');

const ledgerColumns: TableColumnsType<LedgerRowView> = [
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

const consumptionColumns: TableColumnsType<LedgerRowView> = [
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

export const LEDGER_COLUMNS: Record<LedgerKind, TableColumnsType<LedgerRowView>> = {
  ledger: ledgerColumns,
  consumption: consumptionColumns,
};
