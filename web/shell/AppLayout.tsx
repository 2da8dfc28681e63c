// The application frame: side menu, header (shop, plan, balance, notices, status and task chips, user
// menu) and the content area; it also owns the account refresh, the task poller, the result saver
// and the dialogs.
import { lazy, Suspense, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Layout, Menu, Tooltip } from 'antd';
import { useStore, cleanupStaleStorageKeys, toMessageApi } from './store';
import { loadFeatureSwitches, useFeatureSwitches } from './featureSwitches';
import { ADMIN_GROUP_KEY, buildMenuItems } from './menu';
import { AppHeader, ReloadConfigBanner } from './layout/AppHeader';
import { COUNTER_PULSE_CSS, HEADER_CSS } from './layout/chips';
import { ACCOUNT_REFRESH_MS, refreshAccount } from './layout/accountRefresh';
import { loadTaskPollerModule } from './serviceModules';
import { useEffectAfterFirstPaint, useFirstPaintDone } from './afterFirstPaint';
import { deferredComponent, useOpenedOnce } from './deferred';
import { useInpaintCompletionToasts } from '../pages/monitor/inpaintCompletions';

// The panels, banners and dialogs of the frame are not part of its first frame: they mount after
// it (or, for a dialog, when it is first opened), so their code loads after it too.
const TaskMonitor = lazy(() => import('../pages/monitor/panels/TaskMonitor').then((m) => ({ default: m.TaskMonitor })));
const ServerTaskMonitor = lazy(() =>
  import('../pages/monitor/panels/ServerTaskMonitor').then((m) => ({ default: m.ServerTaskMonitor })),
);
const PendingSavesNotice = lazy(() =>
  import('../services/saving/PendingSavesNotice').then((m) => ({ default: m.PendingSavesNotice })),
);
// The update banner shows only once a check has found something.
const UpdateBanner = lazy(() => import('./layout/UpdateBanner').then((m) => ({ default: m.UpdateBanner })));
const ContactDialog = deferredComponent(() => import('./layout/ContactDialog').then((m) => m.ContactDialog));
const RechargeModal = lazy(() => import('../pages/account/components/RechargeModal').then((m) => ({ default: m.RechargeModal })));

const { Header, Sider, Content } = Layout;

// Sub-menus that stay closed (they are disabled) until a shop is chosen. The administrator's group
// is disabled too but shown open, because two of its items work without a shop.
const GROUPS_NEEDING_SHOP = ['ecommerce-quick', 'assets-manage', 'system', ADMIN_GROUP_KEY];

export function menuOpenKeys(openKeys: string[], ready: boolean, isAdmin: boolean): string[] {
  if (ready) return openKeys;
  const kept = openKeys.filter((k) => !GROUPS_NEEDING_SHOP.includes(k));
  return isAdmin ? [...kept, ADMIN_GROUP_KEY] : kept;
}

export function useMenuNavigation() {
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  return (key: string) => {
    if (!key.startsWith('/')) return;
    const s = useStore.getState();
    if (!s.token) {
      message.warning('请先登录');
      navigate('/login');
      return;
    }
    if (!s.currentProject && key !== '/projects') {
      message.warning('请先选择一个店铺再操作');
      return;
    }
    navigate(key);
  };
}

function SideMenu() {
  const location = useLocation();
  const token = useStore((s) => s.token);
  const currentProject = useStore((s) => s.currentProject);
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const map = useFeatureSwitches((s) => s.map);
  const [collapsed, setCollapsed] = useState(false);
  const [triggerHover, setTriggerHover] = useState(false);
  const [openKeys, setOpenKeys] = useState<string[]>(['ecommerce-quick', 'assets-manage']);
  const go = useMenuNavigation();
  const ready = Boolean(token) && Boolean(currentProject);

  useEffect(() => {
    if (isAdmin) setOpenKeys((keys) => (keys.includes(ADMIN_GROUP_KEY) ? keys : [...keys, ADMIN_GROUP_KEY]));
  }, [isAdmin]);

  const items = useMemo(() => buildMenuItems({ ready, isAdmin, map }), [ready, isAdmin, map]);

  return (
    <Sider
      theme="light"
      collapsible
      collapsed={collapsed}
      width={224}
      collapsedWidth={72}
      trigger={null}
      style={{ position: 'relative', borderRight: '1px solid #f0f0f0' }}
    >
      <div style={{ height: '100%', overflowY: 'auto' }}>
        <Menu
          mode="inline"
          selectedKeys={[location.pathname]}
          openKeys={collapsed ? undefined : menuOpenKeys(openKeys, ready, isAdmin)}
          onOpenChange={(keys) => setOpenKeys(keys as string[])}
          items={items}
          onClick={({ key }) => go(String(key))}
          style={{ borderInlineEnd: 'none' }}
        />
      </div>
      <Tooltip title={collapsed ? '展开菜单' : '收起菜单'} placement="right">
        <div
          data-testid="menu-collapse-tab"
          onClick={() => setCollapsed((c) => !c)}
          onMouseEnter={() => setTriggerHover(true)}
          onMouseLeave={() => setTriggerHover(false)}
          style={{
            position: 'absolute',
            top: '50%',
            right: triggerHover ? -20 : -16,
            width: triggerHover ? 20 : 16,
            height: 48,
            marginTop: -24,
            background: '#fff',
            border: '1px solid #f0f0f0',
            borderLeft: 'none',
            borderRadius: '0 6px 6px 0',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            zIndex: 10,
            color: '#8c8c8c',
          }}
        >
          {collapsed ? '>' : '<'}
        </div>
      </Tooltip>
    </Sider>
  );
}

export function AppLayout({ children }: { children: ReactNode }) {
  const { message } = AntApp.useApp();
  const token = useStore((s) => s.token);
  const hasUser = useStore((s) => s.userInfo != null);
  const lastNotice = useStore((s) => s.lastNotice);
  const initError = useStore((s) => s.initError);
  const setMessageApi = useStore((s) => s.setMessageApi);
  const [rechargeOpen, setRechargeOpen] = useState(false);
  const [contactOpen, setContactOpen] = useState(false);
  const [localMonitorOpen, setLocalMonitorOpen] = useState(false);
  const [serverMonitorOpen, setServerMonitorOpen] = useState(false);
  const panelsReady = useFirstPaintDone();
  const contactShown = useOpenedOnce(contactOpen);

  // Points notices set by others become toasts once.
  useEffect(() => {
    if (!lastNotice) return;
    const amountText = lastNotice.amount + ' 珀币';
    if (lastNotice.type === 'refund') message.success({ content: '已退回 ' + amountText + ' — ' + (lastNotice.reason ?? ''), duration: 4 });
    else if (lastNotice.type === 'charge') message.info({ content: '已扣款 ' + amountText + ' — ' + (lastNotice.reason ?? ''), duration: 3 });
    useStore.getState().clearNotice();
  }, [lastNotice, message]);

  // A finished inpaint is announced whether or not the task monitor has loaded or is open.
  useInpaintCompletionToasts();

  useEffect(() => {
    setMessageApi(toMessageApi(message));
    return () => setMessageApi(null);
  }, [message, setMessageApi]);

  // The stale-key clean-up and the poller's first cycle follow the first frame; the poller takes
  // the running tasks from the store, which restored them before the first render.
  useEffectAfterFirstPaint(() => {
    cleanupStaleStorageKeys();
    let stopped = false;
    let stop: (() => void) | undefined;
    loadTaskPollerModule()
      .then((m) => {
        if (stopped) return;
        m.startTaskPoller();
        const stopSaver = m.startResultSaver();
        stop = () => {
          m.stopTaskPoller();
          stopSaver();
        };
      })
      .catch((error) => console.error('[TaskPoller] 任务轮询启动失败:', error));
    return () => {
      stopped = true;
      stop?.();
    };
  }, []);

  useEffectAfterFirstPaint(() => {
    if (token) void loadFeatureSwitches();
  }, [token]);

  // Account figures: at once (after the first frame) and every 30 s while signed in.
  useEffectAfterFirstPaint(() => {
    if (!token || !hasUser) return;
    void refreshAccount();
    const timer = setInterval(() => void refreshAccount(), ACCOUNT_REFRESH_MS);
    return () => clearInterval(timer);
  }, [token, hasUser]);

  const actions = useMemo(
    () => ({
      openRecharge: () => setRechargeOpen(true),
      openContact: () => setContactOpen(true),
      openLocalMonitor: () => setLocalMonitorOpen(true),
      openServerMonitor: () => setServerMonitorOpen(true),
    }),
    [],
  );

  return (
    <Layout style={{ height: '100%' }}>
      <style>{COUNTER_PULSE_CSS + HEADER_CSS}</style>
      <Header
        style={{
          height: 'auto',
          background: '#fff',
          borderBottom: '1px solid #f0f0f0',
          padding: '0 16px',
          lineHeight: 'normal',
        }}
      >
        <div style={{ height: 64, display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}>
          <AppHeader actions={actions} />
        </div>
        {initError && (
          <div style={{ paddingBottom: 8 }}>
            <ReloadConfigBanner initError={initError} />
          </div>
        )}
        {panelsReady && (
          <Suspense fallback={null}>
            <PendingSavesNotice />
          </Suspense>
        )}
      </Header>
      <Layout style={{ flex: 1, minHeight: 0 }}>
        <SideMenu />
        <Content style={{ padding: 24, background: '#f0f2f5', overflow: 'auto' }}>
          {panelsReady && (
            <Suspense fallback={null}>
              <UpdateBanner />
            </Suspense>
          )}
          {children}
        </Content>
      </Layout>
      {panelsReady && (
        <Suspense fallback={null}>
          <TaskMonitor open={localMonitorOpen} onClose={() => setLocalMonitorOpen(false)} />
          <ServerTaskMonitor open={serverMonitorOpen} onClose={() => setServerMonitorOpen(false)} />
          <RechargeModal visible={rechargeOpen} onClose={() => setRechargeOpen(false)} onSuccess={() => void refreshAccount()} />
        </Suspense>
      )}
      {contactShown && (
        <Suspense fallback={null}>
          <ContactDialog open={contactOpen} onClose={() => setContactOpen(false)} />
        </Suspense>
      )}
    </Layout>
  );
}

export default AppLayout;
