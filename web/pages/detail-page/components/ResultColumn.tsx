// The card "详情页套图阵列": one card per screen with its right-click menu, the counts, and the
// bottom bar (save to works, task centre, saved sets, clear).
import { Button, Card, Empty, Space, Tag, Typography, type MenuProps } from 'antd';
import { SetResultCard, countSlots, type ResultSlot } from '../../../kits/generation/sets';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';
import { useInpaintPrices } from '../../../kits/gallery/inpaint/useInpaintPrices';

/** What a card's menu offers: the picture's actions once it succeeded, a retry once it failed; the paid ones with their price. */
export function slotMenu(slot: ResultSlot, regeneratePrice: number | ShownPrice, inpaintPrice: number | ShownPrice): MenuProps['items'] {
  const ok = slot.status === 'success';
  const items: NonNullable<MenuProps['items']> = [{ key: 'preview', label: '全分辨率查看', disabled: !ok }];
  if (ok) {
    items.push({ key: 'inpaint', label: priceLabel('局部重绘', inpaintPrice) });
    items.push({ key: 'video', label: slot.generatingVideo ? '视频生成中...' : '生成视频', disabled: !!slot.generatingVideo });
    if (slot.videoUrl) items.push({ key: 'toggleVideo', label: slot.isVideoMode ? '切换为图片' : '查看视频' });
    items.push({ key: 'editPrompt', label: '编辑提示词' }, { key: 'showMetadata', label: '查看元数据' }, { key: 'regenerate', label: priceLabel('重新生成', regeneratePrice) });
  }
  if (slot.status === 'failed') items.push({ key: 'retry', label: priceLabel('重试（重新生成）', regeneratePrice) });
  items.push({ key: 'delete', label: '删除此图', danger: true });
  return items;
}

export interface ResultColumnProps {
  slots: ResultSlot[];
  urlOf: (slot: ResultSlot, index: number) => string;
  /** The slots were taken back from the stored state. */
  restored: boolean;
  submitting: boolean;
  /** What one screen's regeneration charges. */
  regeneratePrice: number | ShownPrice;
  onMenu: (slot: ResultSlot, key: string) => void;
  onSaveToWorks: () => void;
  onTaskCentre: () => void;
  onSavedSets: () => void;
  onClear: () => void;
}

export function ResultColumn(p: ResultColumnProps) {
  const { slots } = p;
  // the editor redraws the picture shown, priced at its own size
  const shownUrl = (slot: ResultSlot) => (slot.status === 'success' ? p.urlOf(slot, slot.currentVersion) : '');
  const inpaintPrices = useInpaintPrices(slots.map(shownUrl));
  const counts = countSlots(slots);
  const allFinished = slots.every((s) => s.status === 'success' || s.status === 'failed');
  return (
    <Card
      size="small"
      title={
        <Space>
          详情页套图阵列
          <Tag>{slots.length} 张</Tag>
          {counts.running > 0 && <Tag color="processing">{counts.running} 进行中</Tag>}
          {counts.success > 0 && <Tag color="success">✓{counts.success}</Tag>}
          {counts.failed > 0 && <Tag color="error">✗{counts.failed}</Tag>}
        </Space>
      }
    >
      {slots.length === 0 ? (
        <Empty description="设置参数并生成后，套图将在此显示" />
      ) : (
        <div data-testid="result-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12 }}>
          {slots.map((slot) => (
            <SetResultCard
              key={slot.positionId}
              slot={slot}
              imageUrl={p.urlOf(slot, slot.currentVersion)}
              menuItems={slotMenu(slot, p.regeneratePrice, inpaintPrices[shownUrl(slot)] ?? 0)}
              texts={{ retry: priceLabel('重试', p.regeneratePrice) }}
              onMenuClick={(k) => p.onMenu(slot, k)}
              onOpen={() => slot.status === 'success' && p.onMenu(slot, 'preview')}
              onRetry={() => p.onMenu(slot, 'retry')}
              onToggleVideo={() => p.onMenu(slot, 'toggleVideo')}
            />
          ))}
        </div>
      )}
      {slots.length > 0 ? (
        <div data-testid="bottom-bar" style={{ display: 'flex', gap: 8, alignItems: 'center', marginTop: 12, flexWrap: 'wrap' }}>
          <Typography.Text data-testid="slot-counts">
            成功: {counts.success} / 失败: {counts.failed} / 进行中: {counts.running}
          </Typography.Text>
          {p.restored && <Tag>恢复任务中</Tag>}
          <Button disabled={counts.success === 0} onClick={p.onSaveToWorks}>
            保存到作品库
          </Button>
          <Button onClick={p.onTaskCentre}>前往任务中心</Button>
          <Button onClick={p.onSavedSets}>加载历史套图</Button>
          <Button disabled={!allFinished || p.submitting} onClick={p.onClear}>
            清空结果
          </Button>
        </div>
      ) : (
        <div style={{ marginTop: 12 }}>
          <Button onClick={p.onSavedSets}>加载历史套图</Button>
        </div>
      )}
    </Card>
  );
}
