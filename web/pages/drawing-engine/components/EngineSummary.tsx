// The engine's summary: what a click draws (model, mode, size, count), what it costs against the
// balance, and the latest result items.

import { Alert, Card, Tag } from 'antd';
import { modeLabel, type EngineMode } from '../engineModel';
import type { EngineSizes } from '../generation';
import type { GalleryItem } from '../state';

const SHOWN_ITEMS = 8;

export const statusColor = (status: GalleryItem['status']) => (status === 'success' ? 'green' : status === 'failed' ? 'red' : 'blue');

interface Props {
  /** The drawing model as the page's text names it, never its id. */
  modelLabel: string;
  mode: EngineMode;
  sizes: EngineSizes;
  quantity: number;
  estimate: number;
  balance: number;
  gallery: GalleryItem[];
}

export function EngineSummary({ modelLabel, mode, sizes, quantity, estimate, balance, gallery }: Props) {
  const { chosen, base } = sizes;
  const size = chosen[0] ?? base;
  return (
    <Card size="small" data-testid="engine-summary">
      <div>模型：{modelLabel}</div>
      <div>模式：{modeLabel(mode)}</div>
      <div>尺寸：{chosen.length > 1 ? `${chosen.length} 个尺寸` : `${size.width}×${size.height}`}</div>
      <div>{chosen.length > 1 ? chosen.length : quantity} 张</div>
      <div>预估消耗: {estimate} 珀币</div>
      <div>当前余额: {balance} 珀币</div>
      {balance < estimate && <Alert type="error" showIcon message="珀币不足" description="请前往订单页充值" />}
      <div style={{ marginTop: 6 }}>
        任务列表{' '}
        {gallery.slice(0, SHOWN_ITEMS).map((g) => (
          <Tag key={g.id} color={statusColor(g.status)}>
            {g.title.slice(0, 12)}
          </Tag>
        ))}
        {gallery.length > SHOWN_ITEMS && <Tag>+{gallery.length - SHOWN_ITEMS} 更多</Tag>}
      </div>
    </Card>
  );
}
