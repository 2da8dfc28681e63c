// The context menu of an output page: what it offers depends on the page's status; the paid
// items carry their price (a redraw or retry charges what the page charged, the inpaint what
// redrawing its picture costs).
import type { SlotMenuItem } from '../../../kits/generation/sets';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';
import type { TransformSlot } from './slots';

export interface PagePrices {
  redraw: number | ShownPrice;
  inpaint: number | ShownPrice;
}

const byStatus = (p: PagePrices): Record<string, SlotMenuItem[]> => ({
  success: [
    { key: 'preview', label: '预览' },
    { key: 'inpaint', label: priceLabel('局部重绘', p.inpaint) },
    { key: 'editPrompt', label: '编辑提示词重绘' },
    { key: 'meta', label: '查看元数据' },
    { key: 'redraw', label: priceLabel('重绘', p.redraw) },
  ],
  failed: [{ key: 'retry', label: priceLabel('重试', p.redraw) }],
});

export function resultMenuItems(slot: Pick<TransformSlot, 'status'>, prices: PagePrices): SlotMenuItem[] {
  return [...(byStatus(prices)[String(slot.status)] ?? []), { key: 'delete', label: '删除此图', danger: true }];
}
