// The context menu of a set page's result card: what a slot offers depends on its status.
import type { MenuProps } from 'antd';
import type { ResultSlot } from './types';
import { priceLabel, type ShownPrice } from '../priceLabel';

export type SlotMenuItem = NonNullable<MenuProps['items']>[number];

/** A paid item's label with its price, when the page knows it. */
const priced = (label: string, price?: number | ShownPrice) => (price === undefined ? label : priceLabel(label, price));

/** The card's items; the regeneration priced as one drawing task, the inpaint as the picture's redraw. */
export function slotMenuItems(slot: Pick<ResultSlot, 'status'>, regeneratePrice?: number | ShownPrice, inpaintPrice?: number | ShownPrice): SlotMenuItem[] {
  const byStatus: Record<string, SlotMenuItem[]> = {
    success: [
      { key: 'inpaint', label: priced('局部重绘', inpaintPrice) },
      { key: 'edit', label: '编辑提示词' },
      { key: 'meta', label: '查看元数据' },
      { key: 'regen', label: priced('重新生成', regeneratePrice) },
    ],
    failed: [{ key: 'regen', label: priced('重试（重新生成）', regeneratePrice) }],
  };
  return [
    { key: 'full', label: '全分辨率查看', disabled: slot.status !== 'success' },
    ...(byStatus[slot.status] ?? []),
    { key: 'delete', label: '删除此图' },
  ];
}
