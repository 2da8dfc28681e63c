// The title row: the progress badge, the submitting tag, the set's id, the reset and the manual.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Badge, Button, Tag, Typography } from 'antd';

export interface PageHeaderProps {
  succeeded: number;
  total: number;
  submitting: boolean;
  groupId: string;
  onReset: () => void;
  onHelp: () => void;
}

export function PageHeader(p: PageHeaderProps) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 12, marginBottom: 12 }}>
      <Typography.Title level={4} style={{ margin: 0 }}>
        AI 详情页生成引擎
      </Typography.Title>
      <Tag color="blue">v2.0</Tag>
      <Badge count={`${p.succeeded}/${p.total}`} showZero color="#1677ff" data-testid="progress-badge" />
      {p.submitting && <Tag color="processing">提交中...</Tag>}
      {p.groupId && <Tag data-testid="group-tag">#{p.groupId.slice(-8)}</Tag>}
      <div style={{ flex: 1 }} />
      <Button icon={<ReloadOutlined />} onClick={p.onReset}>
        刷新页面（F5）
      </Button>
      <Button icon={<QuestionCircleOutlined />} onClick={p.onHelp} />
    </div>
  );
}
