// One plan for sale in the recharge dialog: its kind, badge, price, yearly price and gift.
import { Card, Space, Tag } from 'antd';
import type { SubscriptionPlan } from '../accountApi';
import { isTopupPlan, numberOrNull, planTypeTag } from '../recharge';
import { formatPoints } from '../../../shell/pointsFormat';

export function PlanCard({ plan, selected, onChoose }: { plan: SubscriptionPlan; selected: boolean; onChoose: () => void }) {
  const tag = planTypeTag(plan.planType);
  const topup = isTopupPlan(plan);
  const year = numberOrNull(plan.yearPrice);
  const points = numberOrNull(plan.includedPoints) ?? 0;
  const description = plan.description ?? '';
  return (
    <Card
      hoverable
      size="small"
      data-testid="plan-card"
      onClick={onChoose}
      style={{ height: '100%', borderColor: selected ? '#1677ff' : undefined, boxShadow: selected ? '0 0 0 2px #91caff' : undefined }}
    >
      <Space size={4} wrap>
        <Tag color={tag.color}>{tag.label}</Tag>
        {plan.badge && <Tag color={plan.badgeColor || 'default'}>{plan.badge}</Tag>}
      </Space>
      <div style={{ fontWeight: 600, fontSize: 16, margin: '6px 0' }}>{plan.name}</div>
      <div style={{ fontSize: 18, color: '#cf1322', fontWeight: 600 }}>
        {topup ? '默认 ¥' + (numberOrNull(plan.defaultRecharge) ?? '自选') : '¥ ' + (plan.monthlyPrice ?? '0')}
      </div>
      {year != null && year > 0 && <div style={{ color: '#666' }}>年付 ¥ {plan.yearPrice}</div>}
      {topup && <div style={{ color: '#666' }}>自由充值 · 1元 = {numberOrNull(plan.pointsPerYuan) ?? 25} 珀币</div>}
      {points > 0 && <div style={{ color: '#389e0d' }}>赠送 {formatPoints(points)} 珀币</div>}
      {description && (
        <div style={{ color: '#999', fontSize: 12, marginTop: 4 }}>
          {description.length > 60 ? description.slice(0, 60) + '...' : description}
        </div>
      )}
    </Card>
  );
}
