// The bell's drawer: every notice, the public ones and, for administrators, the alerts, in tabs.
import { Drawer, Empty, Space, Tabs, Tag, Typography } from 'antd';
import { formatAge } from './dates';
import { LevelIcon, LevelTag } from './noticeMarks';
import { levelOf, type Announcement } from './notices';

interface Props {
  open: boolean;
  onClose: () => void;
  combined: Announcement[];
  seen: Array<number | string>;
  unreadCount: number;
  isAdmin: boolean;
  shownAlerts: Announcement[];
  markSeen: (ids: Array<number | string>) => void;
  openDetail: (a: Announcement) => void;
}

export function NoticeDrawer({ open, onClose, combined, seen, unreadCount, isAdmin, shownAlerts, markSeen, openDetail }: Props) {
  const renderList = (list: Announcement[], empty: string) =>
    list.length === 0 ? (
      <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={empty} />
    ) : (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        {list.map((a) => {
          const isUnread = !seen.includes(a.id);
          const look = levelOf(a.level);
          return (
            <div
              key={String(a.type) + ':' + String(a.id)}
              data-testid="notice-entry"
              onClick={() => openDetail(a)}
              style={{
                cursor: 'pointer',
                padding: '10px 12px',
                borderRadius: 6,
                border: '1px solid #f0f0f0',
                borderLeft: isUnread ? `3px solid ${look.color}` : '1px solid #f0f0f0',
                background: isUnread ? '#f5f9ff' : '#fff',
              }}
            >
              <Space size={6} wrap>
                <LevelIcon level={a.level} />
                <LevelTag level={a.level} />
                {a.type === 'admin_alert' && <Tag color="red">管理员</Tag>}
                <Typography.Text strong={isUnread}>{a.title}</Typography.Text>
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                  {formatAge(a.createdAt)}
                </Typography.Text>
              </Space>
              <Typography.Paragraph type="secondary" ellipsis={{ rows: 1 }} style={{ margin: '4px 0 0', fontSize: 13 }}>
                {a.content}
              </Typography.Paragraph>
            </div>
          );
        })}
      </div>
    );

  const publicOnly = combined.filter((a) => a.type !== 'admin_alert');
  const tabs = [
    { key: 'all', label: `全部 (${combined.length})`, children: renderList(combined, '暂无通知') },
    { key: 'public', label: `公告 (${publicOnly.length})`, children: renderList(publicOnly, '暂无公告') },
  ];
  if (isAdmin) tabs.push({ key: 'alerts', label: `告警 (${shownAlerts.length})`, children: renderList(shownAlerts, '暂无告警') });

  return (
    <Drawer
      open={open}
      onClose={onClose}
      placement="right"
      width={480}
      title={
        <Space>
          <span>通知中心</span>
          {unreadCount > 0 && <Tag color="blue">{unreadCount} 条未读</Tag>}
          {unreadCount > 0 && (
            <Typography.Link onClick={() => markSeen(combined.map((a) => a.id))}>全部标为已读</Typography.Link>
          )}
        </Space>
      }
    >
      {isAdmin && shownAlerts.length > 0 && (
        <div
          style={{ background: '#fff2f0', border: '1px solid #ffccc7', color: '#cf1322', borderRadius: 6, padding: '8px 12px', marginBottom: 12 }}
        >
          系统有 {shownAlerts.length} 条管理员告警，请及时处理
        </div>
      )}
      <Tabs items={tabs} />
    </Drawer>
  );
}
