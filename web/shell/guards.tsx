// Route guards: a shop must be chosen, the user must be an administrator, a switched-off entry
// stays closed to ordinary users.
import { useEffect, useRef, type ReactNode } from 'react';
import { Navigate, useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Spin } from 'antd';
import { useStore } from './store';
import { useFeatureSwitches } from './featureSwitches';
import { isEntryOpen, ROUTE_TO_ENTRY_KEY } from './routeTable';

export function RequireProject({ children }: { children: ReactNode }) {
  const currentProject = useStore((s) => s.currentProject);
  const location = useLocation();
  if (currentProject || location.pathname === '/projects') return <>{children}</>;
  return <Navigate to="/projects" replace state={{ from: location.pathname }} />;
}

function FullScreenSpinner({ tip }: { tip: string }) {
  return (
    <div style={{ position: 'fixed', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
      <Spin size="large" tip={tip}>
        <div style={{ width: 200, height: 120 }} />
      </Spin>
    </div>
  );
}

export function RequireAdmin({ children }: { children: ReactNode }) {
  const token = useStore((s) => s.token);
  const userInfo = useStore((s) => s.userInfo);
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const refused = useRef(false);
  const isAdmin = userInfo?.isAdmin === true;
  // With a token but no user record nothing will ever fill the record: treat it as refused.
  const decided = userInfo != null || Boolean(token);

  useEffect(() => {
    if (!decided || isAdmin || refused.current) return;
    refused.current = true;
    message.error('无权访问：该功能仅限管理员使用');
    navigate('/', { replace: true });
  }, [decided, isAdmin, message, navigate]);

  if (isAdmin) return <>{children}</>;
  return <FullScreenSpinner tip="验证权限中..." />;
}

/** Once the switches are known, an ordinary user cannot open a closed entry by its address. */
export function RequireEntry({ path, children }: { path: string; children: ReactNode }) {
  const map = useFeatureSwitches((s) => s.map);
  const received = useFeatureSwitches((s) => s.received);
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const closed = Boolean(ROUTE_TO_ENTRY_KEY[path]) && received && !isEntryOpen(path, map, isAdmin);

  useEffect(() => {
    if (!closed) return;
    message.warning('该功能暂未开放');
    navigate('/home', { replace: true });
  }, [closed, message, navigate]);

  return closed ? null : <>{children}</>;
}
