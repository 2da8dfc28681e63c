// Rows of the points ledger as the page and its CSV export show them.
import type { LedgerRow } from './accountApi';
import { typeLabel } from '../monitor/monitorText';

export const KIND_LABELS: Record<string, { label: string; color?: string }> = {
  confirmed: { label: '扣款', color: 'green' },
  refunded: { label: '退补', color: 'red' },
};

export const kindLabel = (kind: string) => KIND_LABELS[kind]?.label ?? kind;

/** "2024/2/29 14:05:09": Chinese locale, 24-hour clock. */
export function ledgerTime(value: string | undefined): string {
  const d = value ? new Date(value) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toLocaleString('zh-CN', { hour12: false }) : '';
}

/** The shown amount and its colour; "-" when nothing moved. */
export function ledgerAmount(row: LedgerRow): { text: string; color?: string } {
  const cost = Number(row.pointsCost) || 0;
  const refunded = Number(row.pointsRefunded) || 0;
  if ((row.kind === 'confirmed' || row.kind === 'pending') && cost !== 0) return { text: '-' + cost, color: '#ff4d4f' };
  if (row.kind === 'refunded' && refunded !== 0) return { text: '+' + refunded, color: '#52c41a' };
  return { text: '-' };
}

/** The balance after the change, read from the metadata text; null when it holds none. */
export function balanceAfter(row: LedgerRow): number | null {
  if (!row.metadata) return null;
  try {
    const meta = typeof row.metadata === 'string' ? JSON.parse(row.metadata) : row.metadata;
    const v = (meta as { pointsAfter?: unknown } | null)?.pointsAfter;
    return typeof v === 'number' && Number.isFinite(v) ? v : null;
  } catch {
    return null;
  }
}

// A field with a separator, quote or line break is quoted so that it stays one column.
const csvField = (text: string) => (/[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text);

export function ledgerCsv(rows: LedgerRow[]): string {
  const lines = ['时间,类型,金额,任务ID,用途'];
  for (const row of rows) {
    const amount =
      row.kind === 'confirmed' ? '-' + (Number(row.pointsCost) || 0) : row.kind === 'refunded' ? '+' + (Number(row.pointsRefunded) || 0) : '';
    lines.push(
      [
        ledgerTime(row.createdAt).replace(/,/g, ''),
        kindLabel(row.kind),
        amount,
        row.taskId == null ? '' : String(row.taskId),
        row.taskType ? typeLabel(row.taskType) : '',
      ]
        .map(csvField)
        .join(','),
    );
  }
  return '\uFEFF' + lines.join('\n');
}
