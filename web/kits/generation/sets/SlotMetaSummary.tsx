// What the page itself knows of a slot, above its file's metadata: place, state and versions.
import type { ResultSlot } from './types';

export const SLOT_STATUS_TEXTS: Readonly<Record<string, string>> = Object.freeze({
  idle: '待生成',
  queued: '等待生成',
  running: '生成中',
  unconfirmed: '提交确认中',
  success: '已完成',
  failed: '生成失败',
});

export const slotStatusText = (status: string) => SLOT_STATUS_TEXTS[status] ?? status;

export function SlotMetaSummary({ slot, testId = 'slot-meta' }: { slot: Pick<ResultSlot, 'positionLabel' | 'status' | 'versions' | 'currentVersion'>; testId?: string }) {
  return (
    <div data-testid={testId} style={{ marginBottom: 12 }}>
      <p>位置：{slot.positionLabel}</p>
      <p>状态：{slotStatusText(String(slot.status))}</p>
      <p>版本数：{slot.versions.length}</p>
      {slot.versions.length > 0 && <p>当前版本：#{slot.currentVersion + 1}</p>}
    </div>
  );
}
