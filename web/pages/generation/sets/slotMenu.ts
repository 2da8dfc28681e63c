// The context menu of a set page's result card: what a slot offers depends on its status.
import type { MenuProps } from 'antd';
import type { ResultSlot } from './types';

export type SlotMenuItem = NonNullable<MenuProps['items']>[number];

/** A regeneration's label with its price (one drawing task), when the page knows it. */
export const priced = (label: string, price?: string) => (price === undefined ? label : `${label}（${price} 珀币）`);

export function slotMenuItems(slot: Pick<ResultSlot, 'status'>, regeneratePrice?: string): SlotMenuItem[] {
  const byStatus: Record<string, SlotMenuItem[]> = {
    success: [
      { key: 'inpaint', label: '局部重绘' },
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
