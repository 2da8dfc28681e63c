// The header of the frame: logo, the recharge/contact/help chips, and on the right the shop, plan,
// balance, notices, status and task chips and the user menu.
import { useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Avatar, Badge, Button, Dropdown, Space, Tag, Tooltip } from 'antd';
import { ShopOutlined, UserOutlined } from '@ant-design/icons';
import { useStore } from '../store';
import { SystemStatusBadge } from '../SystemStatusBadge';
import { openExternal } from '../openExternal';
import { HELP_DOC_URL, OFFICIAL_SITE_NAME, OFFICIAL_SITE_URL } from '../settings';
import logoUrl from '../assets/logo.png';
import { NotificationCenter } from './NotificationCenter';
import { Chip, Counter } from './chips';
import { formatQuotaTooltip } from './quotaTooltip';
import { formatPoints } from '../pointsFormat';

export interface HeaderActions {
  openRecharge: () => void;
  openContact: () => void;
  openLocalMonitor: () => void;
  openServerMonitor: () => void;
}

/** The configuration banner: a full-width line under the header's row, so that its text is read
 *  in full and the header keeps its items. */
export function ReloadConfigBanner({ initError }: { initError: string }) {
  const { message } = AntApp.useApp();
  const [running, setRunning] = useState(false);
  const busy = useRef(false);
  const reload = async () => {
    if (busy.current) return;
    busy.current = true;
    setRunning(true);
    try {
      const ok = await useStore.getState().reloadTaskTypeConfigs();
      if (ok) message.success('任务类型配置已重新加载，珀币预估重新生效');
      else message.error('任务类型配置重载失败：云端不可达或后端错误');
    } catch {
      message.error('任务类型配置重载失败：云端不可达或后端错误');
    } finally {
      busy.current = false;
      setRunning(false);
    }
  };
  return (
    <div
      data-testid="init-error-banner"
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        background: '#fffbe6',
        border: '1px solid #ffe58f',
        borderRadius: 6,
        padding: '4px 12px',
        fontSize: 13,
        lineHeight: '20px',
        color: '#614700',
      }}
    >
      <span style={{ flex: 1, minWidth: 0 }}>任务类型配置未就绪：珀币预估可能为 ? 珀币，提交后以云端实际扣款为准。{initError}</span>
      <Button type="primary" size="small" loading={running} onClick={() => void reload()}>
        重新加载任务类型配置
      </Button>
    </div>
  );
}

export function AppHeader({ actions }: { actions: HeaderActions }) {
  const navigate = useNavigate();
  const token = useStore((s) => s.token);
  const userInfo = useStore((s) => s.userInfo);
  const currentProject = useStore((s) => s.currentProject);
  const subscription = useStore((s) => s.subscription);
  const planType = useStore((s) => s.planType);
  const planExpires = useStore((s) => s.planExpires);
  const planStart = useStore((s) => s.planStart);
  const monthlyQuota = useStore((s) => s.monthlyQuota);
  const monthlyConsumed = useStore((s) => s.monthlyConsumed);
  const resourcePack = useStore((s) => s.resourcePack);
  const pointsBalance = useStore((s) => s.pointsBalance);
  const runningTasks = useStore((s) => s.runningTasks);
  const isAdmin = userInfo?.isAdmin === true;

  const displayName = userInfo?.nickname || userInfo?.username || '琥珀宫会员';
  const openCount = runningTasks.filter((t) => t.status === 'queued' || t.status === 'running' || t.status === 'pending').length;
  const successCount = runningTasks.filter((t) => t.status === 'success').length;
  const failedCount = runningTasks.filter((t) => t.status === 'failed').length;
  const quotaLeft = Math.max(0, monthlyQuota - monthlyConsumed);
  const quantity = Number((subscription?.order as { quantity?: number } | undefined)?.quantity ?? 1) || 1;

  return (
    <>
      <Space size={16} style={{ flexShrink: 0 }}>
        <div
          role="link"
          onClick={() => void openExternal(OFFICIAL_SITE_URL)}
          style={{ display: 'flex', alignItems: 'center', gap: 8, cursor: 'pointer' }}
        >
          <img src={logoUrl} alt="琥珀湾" width={54} height={54} style={{ objectFit: 'contain' }} />
          <span style={{ fontSize: 20, fontWeight: 'bold', color: '#1677ff', whiteSpace: 'nowrap' }}>{OFFICIAL_SITE_NAME}</span>
        </div>
        <Space size={8}>
          <Chip colour="green" bold onClick={actions.openRecharge} testId="chip-recharge">
            充值
          </Chip>
          <Chip colour="indigo" onClick={actions.openContact} testId="chip-contact">
            联系
          </Chip>
          <Chip colour="teal" onClick={() => void openExternal(HELP_DOC_URL)} testId="chip-help">
            帮助
          </Chip>
        </Space>
      </Space>

      <div className="app-header-right" style={{ display: 'flex', alignItems: 'center', gap: 8, minWidth: 0, overflow: 'hidden', justifyContent: 'flex-end' }}>
        {currentProject ? (
          <Tag className="header-shop" title={currentProject.name} color="success" icon={<ShopOutlined />} style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
            {currentProject.name}
          </Tag>
        ) : (
          <Tag color="warning" style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
            ⚠️ 请先选择一个店铺
          </Tag>
        )}
        {token && (
          <>
            <Badge status={subscription?.isActive ? 'success' : 'error'} data-testid="subscription-dot" />
            {planType ? (
              <Tooltip
                title={
                  <span style={{ whiteSpace: 'pre-line' }}>
                    {formatQuotaTooltip(planType, planExpires, monthlyQuota, monthlyConsumed, planStart, quantity)}
                  </span>
                }
              >
                <Tag data-testid="plan-tag" style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
                  月度:{' '}
                  <b style={{ color: 'rgb(0,120,0)' }}>
                    {formatPoints(quotaLeft)}/{formatPoints(monthlyQuota)}
                  </b>
                </Tag>
              </Tooltip>
            ) : (
              <Tag data-testid="plan-tag" style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
                未订阅
              </Tag>
            )}
            <Tag color="orange" data-testid="pack-tag" style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
              资源包: {formatPoints(resourcePack)}
            </Tag>
            <Tooltip title="珀币余额">
              <Tag color="gold" data-testid="balance-tag" style={{ height: 30, lineHeight: '28px', fontSize: 15 }}>
                {formatPoints(pointsBalance)} 珀币
              </Tag>
            </Tooltip>
          </>
        )}
        {token && <NotificationCenter />}
        <Space size={6}>
          <SystemStatusBadge />
          {token && isAdmin && (
            <Chip colour="purple" onClick={actions.openServerMonitor} testId="chip-server-tasks">
              后台任务
            </Chip>
          )}
          {token && (
            <Chip colour="blue" onClick={actions.openLocalMonitor} testId="chip-local-tasks">
              本地任务
              <Counter value={openCount} colour="#1890ff" pulse testId="counter-open" />
              <Counter value={successCount} colour="#52c41a" testId="counter-success" />
              <Counter value={failedCount} colour="#ff4d4f" testId="counter-failed" />
            </Chip>
          )}
        </Space>
        {token && (
          <Dropdown
            trigger={['click']}
            placement="bottomRight"
            menu={{
              items: [
                { key: 'account', label: '账户设置' },
                { key: 'logout', label: '退出登录' },
              ],
              onClick: ({ key }) => {
                if (key === 'account') navigate('/account');
                else useStore.getState().logout();
              },
            }}
          >
            <Space className="header-user" style={{ cursor: 'pointer', minWidth: 0 }} data-testid="user-menu">
              <Avatar size="small" icon={<UserOutlined />} />
              <span
                title={displayName}
                style={{ maxWidth: 140, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', verticalAlign: 'middle' }}
              >
                {displayName}
              </span>
            </Space>
          </Dropdown>
        )}
      </div>
    </>
  );
}
