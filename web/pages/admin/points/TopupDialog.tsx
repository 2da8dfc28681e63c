// The top-up dialog of one account: resource-pack change, subscription, and the remark.
import { Button, Divider, Input, InputNumber, Modal, Radio, Space } from 'antd';
import { formatPoints } from '../../../shell/pointsFormat';
import type { PointAccount } from '../pointsAdmin';
import { nameOf } from './pointsView';
import { useTopup } from './useTopup';

export function TopupDialog({ account, onClose, onDone }: { account: PointAccount | null; onClose: () => void; onDone: () => void }) {
  const form = useTopup(account, onDone);
  if (!account) return null;
  const { change, result, kind, points, count, busy, current, preview, remarkText } = form;
  const holder = Boolean(account.planType);

  return (
    <Modal open title={'充值 - ' + nameOf(account)} width={540} footer={null} onCancel={onClose}>
      <Space direction="vertical" style={{ width: '100%' }}>
        <div>
          总余额: {formatPoints(account.balance)} 珀币 · 资源包: {formatPoints(current)}
          {holder && (
            <span>
              {' '}
              · 月度剩余: {formatPoints(Math.max(0, account.monthlyQuota - account.monthlyConsumed))}/ {formatPoints(account.monthlyQuota)}
            </span>
          )}
        </div>
        <Divider orientation="left" style={{ margin: '8px 0' }}>
          资源包
        </Divider>
        <Space wrap data-testid="pack-line">
          <span>资源包: {current} +</span>
          <InputNumber aria-label="新增数量" value={change} onChange={form.editChange} />
          <span>=</span>
          <InputNumber aria-label="结果" min={0} value={result} onChange={form.editResult} />
          <span>珀币</span>
        </Space>
        <Button type="primary" disabled={change === 0} loading={busy} onClick={() => void form.adjust()}>
          确认充值
        </Button>
        <Divider orientation="left" style={{ margin: '8px 0' }}>
          包月/包年
        </Divider>
        <Radio.Group value={kind} onChange={(e) => form.setKind(e.target.value)}>
          <Radio value="monthly">包月</Radio>
          <Radio value="yearly">包年</Radio>
        </Radio.Group>
        <Space wrap>
          <InputNumber aria-label="月度珀币" min={0} value={points} onChange={form.editPoints} />
          <InputNumber aria-label="数量" min={1} max={60} precision={0} value={count} onChange={form.editCount} />
          <span data-testid="subscription-months">{preview.monthsLine}</span>
        </Space>
        <div style={{ color: '#666' }}>{preview.periodLine}</div>
        <div style={{ color: '#999', fontSize: 12 }}>{preview.note}</div>
        <Space>
          <Button type="primary" disabled={!(points > 0)} loading={busy} onClick={() => void form.subscribe()}>
            开通订阅
          </Button>
          {holder && (
            <Button danger loading={busy} onClick={() => void form.cancelSubscription()}>
              取消订阅
            </Button>
          )}
        </Space>
        <Divider style={{ margin: '8px 0' }} />
        <Input addonBefore="备注" value={remarkText} onChange={(e) => form.setRemark(e.target.value)} />
      </Space>
    </Modal>
  );
}
