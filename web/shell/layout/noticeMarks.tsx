// The level icon and tag of a notice, shared by the bell's pop-up, its drawer and the detail dialog.
import { Tag } from 'antd';
import { CloseCircleOutlined, ExclamationCircleOutlined, InfoCircleOutlined } from '@ant-design/icons';
import { levelOf } from './notices';

export function LevelIcon({ level }: { level?: string }) {
  const color = levelOf(level).color;
  if (level === 'error') return <CloseCircleOutlined style={{ color }} />;
  if (level === 'warning') return <ExclamationCircleOutlined style={{ color }} />;
  return <InfoCircleOutlined style={{ color }} />;
}

export function LevelTag({ level }: { level?: string }) {
  const look = levelOf(level);
  return (
    <Tag color={look.color} style={{ marginInlineEnd: 0 }}>
      {look.label}
    </Tag>
  );
}
