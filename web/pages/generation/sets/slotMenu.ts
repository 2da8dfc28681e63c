// The context menu of a set page's result card: what a slot offers depends on its status.
import type { MenuProps } from 'antd';
import type { ResultSlot } from './types';

export type SlotMenuItem = NonNullable<MenuProps['items']>[number];

export function slotMenuItems(slot: Pick<ResultSlot, 'status'>): SlotMenuItem[] {
  const byStatus: Record<string, SlotMenuItem[]> = {
    success: [
      { key: 'inpaint', label: '局部重绘' },
      { key: 'edit', label: '编辑提示词' },
      { key: 'meta', label: '查看元数据' },
      { key: 'regen', label: '重新生成' },
    ],
    failed: [{ key: 'regen', label: '重试（重新生成）' }],
  };
  return [
    { key: 'full', label: '全分辨率查看', disabled: slot.status !== 'success' },
    ...(byStatus[slot.status] ?? []),
    { key: 'delete', label: '删除此图' },
  ];
}
