// The bell of the header: the service's announcements for everyone and, for administrators, the
// alerts; a drawer to read them, a short pop-up for a new public one, and a detail dialog.
// Titles and contents are shown as plain text only.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Badge, Button, Modal, Space, Tag, Tooltip, Typography } from 'antd';
import { BellOutlined, CloseOutlined } from '@ant-design/icons';
import { useStore } from '../store';
import { useEffectAfterFirstPaint } from '../afterFirstPaint';
import { adminApi, listOf } from '../../pages/admin/adminApi';
import { chineseDateTime, toDate } from './dates';
import { LevelIcon, LevelTag } from './noticeMarks';
import { deferredComponent, useOpenedOnce } from '../deferred';
import {
  ANNOUNCEMENT_CHANGED_EVENT,
  LEVELS,
  POPPED_KEY,
  SEEN_KEY,
  addIds,
  combineNotices,
  levelOf,
  nextPopup,
  readIdList,
  type Announcement,
} from './notices';

export const NOTICE_REFRESH_MS = 30000;
const POPUP_MS = 5000;

// The drawer with its tabs is not on screen when the header first paints.
const NoticeDrawer = deferredComponent(() => import('./NoticeDrawer').then((m) => m.NoticeDrawer));

export function NotificationCenter() {
  const userInfo = useStore((s) => s.userInfo);
  const isAdmin = userInfo?.isAdmin === true;
  const hasUser = userInfo != null;
  const [publicList, setPublicList] = useState<Announcement[]>([]);
  const [alerts, setAlerts] = useState<Announcement[]>([]);
  const [seen, setSeen] = useState<Array<number | string>>(() => readIdList(SEEN_KEY));
  const [popped, setPopped] = useState<Array<number | string>>(() => readIdList(POPPED_KEY));
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [detail, setDetail] = useState<Announcement | null>(null);
  const [popup, setPopup] = useState<Announcement | null>(null);
  const alive = useRef(true);
  const drawerShown = useOpenedOnce(drawerOpen);
  const detailShown = useOpenedOnce(detail != null);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    let token: string | null = null;
    try {
      token = localStorage.getItem('qz_token');
    } catch {
      token = null;
    }
    if (!token) return;
    const admin = useStore.getState().userInfo?.isAdmin === true;
    // An ordinary user never asks for the alerts: the service would refuse them anyway.
    const [pub, adm] = await Promise.allSettled([
      adminApi.getActiveAnnouncements(),
      admin ? adminApi.getAdminAlerts() : Promise.resolve(null),
    ]);
    if (!alive.current) return;
    if (pub.status === 'fulfilled' && pub.value?.success) setPublicList(listOf<Announcement>(pub.value));
    if (admin && adm.status === 'fulfilled' && adm.value?.success) setAlerts(listOf<Announcement>(adm.value));
  }, []);

  useEffectAfterFirstPaint(() => {
    if (!hasUser) return;
    void load();
    const timer = setInterval(() => void load(), NOTICE_REFRESH_MS);
    const onChanged = () => void load();
    window.addEventListener(ANNOUNCEMENT_CHANGED_EVENT, onChanged);
    return () => {
      clearInterval(timer);
      window.removeEventListener(ANNOUNCEMENT_CHANGED_EVENT, onChanged);
    };
  }, [hasUser, isAdmin, load]);

  const combined = useMemo(() => combineNotices(publicList, alerts, isAdmin), [publicList, alerts, isAdmin]);
  const unread = combined.filter((a) => !seen.includes(a.id));
  const shownAlerts = isAdmin ? alerts : [];

  const markSeen = (ids: Array<number | string>) => setSeen([...addIds(SEEN_KEY, ids)]);
  const openDetail = (a: Announcement) => {
    markSeen([a.id]);
    setPopup(null);
    setDetail(a);
  };

  // One pop-up at a time, only while nothing else about the notices is open.
  useEffect(() => {
    if (drawerOpen || detail || popup) return;
    const next = nextPopup(combined, seen, popped);
    if (!next) return;
    setPopped([...addIds(POPPED_KEY, [next.id])]);
    setPopup(next);
  }, [combined, seen, popped, drawerOpen, detail, popup]);

  useEffect(() => {
    if (!popup) return;
    const timer = setTimeout(() => setPopup(null), POPUP_MS);
    return () => clearTimeout(timer);
  }, [popup]);

  const openDrawer = () => {
    setPopped([...addIds(POPPED_KEY, publicList.map((a) => a.id))]);
    setPopup(null);
    setDrawerOpen(true);
  };

  const detailDate = detail ? toDate(detail.createdAt) : null;

  return (
    <>
      <Tooltip title={unread.length > 0 ? '未读 ' + unread.length + ' 条通知' : '通知中心'}>
        <Badge count={unread.length} size="small" offset={[-2, 2]}>
          <Button
            type="text"
            data-testid="notice-bell"
            aria-label="通知中心"
            onClick={openDrawer}
            icon={<BellOutlined style={{ fontSize: 18, color: unread.length > 0 ? '#faad14' : '#999' }} />}
          />
        </Badge>
      </Tooltip>

      {popup && !drawerOpen && !detail && (
        <div
          data-testid="notice-popup"
          onClick={() => openDetail(popup)}
          style={{
            position: 'fixed',
            top: 72,
            left: '50%',
            transform: 'translateX(-50%)',
            maxWidth: 480,
            width: 'calc(100% - 32px)',
            zIndex: 1100,
            background: '#fff',
            borderRadius: 6,
            boxShadow: '0 6px 16px rgba(0,0,0,0.12)',
            borderLeft: `4px solid ${levelOf(popup.level).color}`,
            padding: '10px 12px',
            cursor: 'pointer',
            display: 'flex',
            alignItems: 'center',
            gap: 8,
          }}
        >
          {LEVELS[popup.level] ? <LevelTag level={popup.level} /> : <Tag>公告</Tag>}
          <Typography.Text strong ellipsis style={{ flex: 1 }}>
            {popup.title}
          </Typography.Text>
          <Button
            type="text"
            size="small"
            aria-label="关闭"
            icon={<CloseOutlined />}
            onClick={(e) => {
              e.stopPropagation();
              setPopup(null);
            }}
          />
        </div>
      )}

      {drawerShown && (
        <Suspense fallback={null}>
          <NoticeDrawer
            open={drawerOpen}
            onClose={() => setDrawerOpen(false)}
            combined={combined}
            seen={seen}
            unreadCount={unread.length}
            isAdmin={isAdmin}
            shownAlerts={shownAlerts}
            markSeen={markSeen}
            openDetail={openDetail}
          />
        </Suspense>
      )}

      {detailShown && (
        <Modal
          open={detail != null}
          onCancel={() => setDetail(null)}
          title={
            detail && (
              <Space>
                <LevelIcon level={detail.level} />
                <span>{detail.title}</span>
              </Space>
            )
          }
          footer={<Button onClick={() => setDetail(null)}>关闭</Button>}
        >
          {detail && (
            <>
              <Space size={8} wrap style={{ marginBottom: 12 }}>
                <LevelTag level={detail.level} />
                <Tag>{detail.type === 'admin_alert' ? '管理员告警' : '全员公告'}</Tag>
                <Typography.Text type="secondary">{detailDate ? chineseDateTime(detailDate) : ''}</Typography.Text>
              </Space>
              <div style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}>{detail.content}</div>
            </>
          )}
        </Modal>
      )}
    </>
  );
}

export default NotificationCenter;
