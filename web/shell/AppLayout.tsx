// The application frame: side menu, header (shop, status badge, user menu) and the content area.
// Kept small here; the header's account figures, notices and task chips build on it.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Avatar, Dropdown, Layout, Menu, Space, Tag, Tooltip } from 'antd';
import { ShopOutlined, UserOutlined } from '@ant-design/icons';
import { useStore, cleanupStaleStorageKeys } from './store';
import { loadFeatureSwitches, useFeatureSwitches } from './featureSwitches';
import { buildMenuItems } from './menu';
import { SystemStatusBadge } from './SystemStatusBadge';
import { startTaskPoller, stopTaskPoller } from '../services/tasks/TaskPoller';

const { Header, Sider, Content } = Layout;

// Sub-menus that stay closed (they are disabled) until a shop is chosen.
const GROUPS_NEEDING_SHOP = ['ecommerce-quick', 'assets-manage', 'system', 'dev-tools'];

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
    if (isAdmin) setOpenKeys((keys) => (keys.includes('dev-tools') ? keys : [...keys, 'dev-tools']));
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
          openKeys={collapsed ? undefined : ready ? openKeys : openKeys.filter((k) => !GROUPS_NEEDING_SHOP.includes(k))}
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
  const navigate = useNavigate();
  const token = useStore((s) => s.token);
  const userInfo = useStore((s) => s.userInfo);
  const currentProject = useStore((s) => s.currentProject);
  const setMessageApi = useStore((s) => s.setMessageApi);

  useEffect(() => {
    setMessageApi({
      warning: (t) => message.warning(t),
      success: (t) => message.success(t),
      error: (t) => message.error(t),
      info: (t) => message.info(t),
    });
    return () => setMessageApi(null);
  }, [message, setMessageApi]);

  useEffect(() => {
    cleanupStaleStorageKeys();
    startTaskPoller();
    return () => stopTaskPoller();
  }, []);

  useEffect(() => {
    if (token) void loadFeatureSwitches();
  }, [token]);

  const displayName = userInfo?.nickname || userInfo?.username || '琥珀宫会员';

  return (
    <Layout style={{ height: '100%' }}>
      <Header
        style={{
          height: 64,
          background: '#fff',
          borderBottom: '1px solid #f0f0f0',
          padding: '0 16px',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'space-between',
          lineHeight: 'normal',
        }}
      >
        <div style={{ fontSize: 20, fontWeight: 'bold', color: '#1677ff' }}>琥珀湾图创</div>
        <Space size={12}>
          {currentProject ? (
            <Tag color="success" icon={<ShopOutlined />}>
              {currentProject.name}
            </Tag>
          ) : (
            <Tag color="warning">⚠️ 请先选择一个店铺</Tag>
          )}
          <SystemStatusBadge />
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
              <Space style={{ cursor: 'pointer' }} data-testid="user-menu">
                <Avatar size="small" icon={<UserOutlined />} />
                <span>{displayName}</span>
              </Space>
            </Dropdown>
          )}
        </Space>
      </Header>
      <Layout style={{ flex: 1, minHeight: 0 }}>
        <SideMenu />
        <Content style={{ padding: 24, background: '#f0f2f5', overflow: 'auto' }}>{children}</Content>
      </Layout>
    </Layout>
  );
}

export default AppLayout;
