// The context menu of an output page: what it offers depends on the page's status.
import type { SlotMenuItem } from '../../../kits/generation/sets';
import type { TransformSlot } from './slots';

const BY_STATUS: Record<string, SlotMenuItem[]> = {
  success: [
    { key: 'preview', label: '预览' },
    { key: 'inpaint', label: '局部重绘' },
    { key: 'editPrompt', label: '编辑提示词重绘' },
    { key: 'meta', label: '查看元数据' },
    { key: 'redraw', label: '重绘' },
  ],
  failed: [{ key: 'retry', label: '重试' }],
};

export function resultMenuItems(slot: Pick<TransformSlot, 'status'>): SlotMenuItem[] {
  return [...(BY_STATUS[String(slot.status)] ?? []), { key: 'delete', label: '删除此图', danger: true }];
}
