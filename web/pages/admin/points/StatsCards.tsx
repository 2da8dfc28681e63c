// The four overview cards above the points tabs.
import { Card, Col, Row, Statistic } from 'antd';
import { formatPoints, pointsFormatter } from '../../../shell/pointsFormat';
import type { PointsStats } from './usePointsStats';

const n = (v: number | undefined) => v ?? 0;

export function StatsCards({ stats }: { stats: PointsStats }) {
  return (
    <Row gutter={16} style={{ marginBottom: 16 }}>
      <Col xs={12} md={6}>
        <Card>
          <Statistic title="账户总数" value={n(stats.totalAccounts)} />
        </Card>
      </Col>
      <Col xs={12} md={6}>
        <Card>
          <Statistic title="总珀币余额" value={n(stats.totalBalance)} formatter={pointsFormatter} />
          <div style={{ fontSize: 12, color: '#666', marginTop: 4 }}>
            <div>包月用户数：{n(stats.monthlySubscriptions)}</div>
            <div>包年用户数：{n(stats.yearlySubscriptions)}</div>
            <div>资源包总额：{formatPoints(stats.totalResourcePack)}</div>
          </div>
        </Card>
      </Col>
      <Col xs={12} md={6}>
        <Card>
          <Statistic title="今日消耗" value={n(stats.todayConsumption)} />
        </Card>
      </Col>
      <Col xs={12} md={6}>
        <Card>
          <Statistic title="近7日消费笔数" value={n(stats.recentConsumeCount)} />
        </Card>
      </Col>
    </Row>
  );
}
