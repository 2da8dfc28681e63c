// The result column: the run's counts, loading a stored set, saving into the works, and the
// slot cards (or how to start when there are none).
import { Button, Space, Tag, Typography } from 'antd';
import { PINNED_PANE } from '../../../kits/generation/ActionArea';
import type { FusionSlot } from '../state';
import type { FusionSlots } from '../runs';
import { FusionSlotCards } from './FusionSlotCards';
import type { ShownPrice } from '../../../kits/generation/priceLabel';

export interface SlotCounts {
  running: number;
  ok: number;
  bad: number;
}

interface Props {
  results: FusionSlots;
  counts: SlotCounts;
  rootPath: string;
  onOpenHistory: () => void;
  regeneratePrice: number | ShownPrice;
}

export function FusionResults({ results, counts, rootPath, onOpenHistory, regeneratePrice }: Props) {
  const { slots, setSlots, patchSlot } = results;
  const { running, ok, bad } = counts;
  return (
    <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
      <Space style={{ marginBottom: 8 }} wrap>
        <Typography.Text strong>商品融合方案</Typography.Text>
        <Tag>{slots.length} 张</Tag>
        <Tag color="blue">{running} 进行中</Tag>
        <Tag color="green">✓{ok}</Tag>
        <Tag color="red">✗{bad}</Tag>
        {slots.length > 0 && (
          <>
            <Button size="small" onClick={onOpenHistory}>
              加载历史
            </Button>
            <Button size="small" disabled={ok === 0} onClick={() => void results.saveToWorks()}>
              保存到作品库
            </Button>
          </>
        )}
      </Space>
      {slots.length === 0 ? (
        <div style={{ color: '#999', padding: 24 }}>上传商品图、选择业务模式,点击「商品融合分析」,再点击「生成智能融图」开始</div>
      ) : (
        <FusionSlotCards
          slots={slots}
          rootPath={rootPath}
          onRegenerate={results.regenerate}
          regeneratePrice={regeneratePrice}
          onEditPrompt={results.editPrompt}
          onSwitchVersion={(slot, i) => patchSlot(slot.positionId, () => ({ currentVersion: i }))}
          onRemove={(slot) => setSlots((cur: FusionSlot[]) => cur.filter((s) => s.positionId !== slot.positionId))}
        />
      )}
    </div>
  );
}
