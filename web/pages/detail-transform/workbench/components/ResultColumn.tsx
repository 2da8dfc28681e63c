// The result column: one card per output page, four to a row, each as tall as its reference page
// (or the chosen ratio), with the set's counts, history, saving and clearing above.
import { ClearOutlined } from '@ant-design/icons';
import { Button, Card, Empty, Space, Tag, Tooltip } from 'antd';
import { SetResultCard } from '../../../../kits/generation/sets';
import { priceLabel, type ShownPrice } from '../../../../kits/generation/priceLabel';
import { useInpaintPrices } from '../../../../kits/gallery/inpaint/useInpaintPrices';
import type { ReferenceSize } from '../../prompts/transformSize';
import { resultMenuItems } from '../resultMenu';
import { pageNumberOf, type TransformCounts, type TransformSlot } from '../slots';

const NO_IMAGE =
  'data:image/svg+xml;charset=utf-8,' +
  encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="500"><rect width="400" height="500" fill="#f5f5f5"/><text x="200" y="250" font-size="18" fill="#999" text-anchor="middle" dominant-baseline="middle">No Image</text></svg>');
const CARD_TEXTS = { queued: '等待生成...', running: '生成中...', regenerating: '重新生成中...', unconfirmed: '提交确认中', unconfirmedHint: '正在与后端核对，请勿重试' };

/** What drawing the slot's page again charges: what that page charged in the run. */
export const pagePrice = (pageCosts: readonly ShownPrice[], slot: Pick<TransformSlot, 'positionId'>): ShownPrice => pageCosts[pageNumberOf(slot.positionId) - 1] ?? pageCosts[0] ?? { total: 0 };

/** The card's CSS ratio: the chosen one, else the reference page's own, else 3:4. */
export function cardRatio(slot: TransformSlot, aspectRatio: string, referenceSizes: Array<ReferenceSize | null>): string {
  if (aspectRatio !== 'auto') return aspectRatio.replace(':', ' / ');
  const size = referenceSizes[pageNumberOf(slot.positionId) - 1];
  return size ? `${size.width} / ${size.height}` : '3 / 4';
}

export interface ResultColumnProps {
  title: string;
  slots: TransformSlot[];
  counts: TransformCounts;
  aspectRatio: string;
  referenceSizes: Array<ReferenceSize | null>;
  urlOf: (slot: TransformSlot) => string;
  /** What each page charges, in page order. */
  pageCosts: readonly ShownPrice[];
  onMenu: (slot: TransformSlot, key: string) => void;
  onOpen: (slot: TransformSlot) => void;
  onRetry: (slot: TransformSlot) => void;
  onHistory: () => void;
  onSave: () => void;
  onClear: () => void;
}

export function ResultColumn(p: ResultColumnProps) {
  const { counts } = p;
  // the editor redraws the picture shown, priced at its own size
  const shownUrl = (slot: TransformSlot) => (slot.status === 'success' ? p.urlOf(slot) : '');
  const inpaintPrices = useInpaintPrices(p.slots.map(shownUrl));
  return (
    <Card
      size="small"
      title={
        <Space>
          {p.title}
          <Tag>{counts.total} 张</Tag>
          {counts.active > 0 && <Tag color="processing">{counts.active} 进行中</Tag>}
          {counts.success > 0 && <Tag color="success">✓{counts.success}</Tag>}
          {counts.failed > 0 && <Tag color="error">✗{counts.failed}</Tag>}
        </Space>
      }
      extra={
        <Space>
          <Button size="small" onClick={p.onHistory}>
            加载历史套图
          </Button>
          <Button size="small" data-testid="save-works" disabled={counts.success === 0} onClick={p.onSave}>
            保存到作品库
          </Button>
          <Tooltip title="清空结果">
            <Button size="small" icon={<ClearOutlined />} onClick={p.onClear} />
          </Tooltip>
        </Space>
      }
    >
      {p.slots.length === 0 ? (
        <Empty description="分析后会按参考详情页数量创建占位，生成结果显示在这里" />
      ) : (
        <div data-testid="result-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12 }}>
          {p.slots.map((slot) => (
            <SetResultCard
              key={slot.positionId}
              slot={slot}
              imageUrl={p.urlOf(slot)}
              menuItems={resultMenuItems(slot, { redraw: pagePrice(p.pageCosts, slot), inpaint: inpaintPrices[shownUrl(slot)] ?? 0 })}
              onMenuClick={(k) => p.onMenu(slot, k)}
              onOpen={() => p.onOpen(slot)}
              onRetry={() => p.onRetry(slot)}
              texts={{ ...CARD_TEXTS, retry: priceLabel('重试', pagePrice(p.pageCosts, slot)) }}
              labelChars={24}
              aspectRatio={cardRatio(slot, p.aspectRatio, p.referenceSizes)}
              fallbackImage={NO_IMAGE}
            />
          ))}
        </div>
      )}
    </Card>
  );
}
