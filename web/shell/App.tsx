// The root component: session guard, providers, the frame, start-up effects, hotkeys and the
// close dialog of the desktop window.
import { Suspense, useEffect, useState } from 'react';
import { Navigate, useLocation } from 'react-router-dom';
import { App as AntApp, ConfigProvider, Spin } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import dayjs from 'dayjs';
import 'dayjs/locale/zh-cn';
import { useStore, initStoreApi } from './store';
import { useSystemInit } from './useSystemInit';
import { loadTaskTypesAndModels } from './systemInit';
import { AppLayout } from './AppLayout';
import { ErrorBoundary } from './ErrorBoundary';
import { AppRoutes } from './AppRoutes';
import { deferredComponent, useOpenedOnce } from './deferred';
import { handleGlobalHotkey } from './hotkeys';
import { appWindow, invoke, isDesktopShell } from './host';
import { loadProjectFsModule, loadStagingModule } from './serviceModules';
import { LOGIN_REDIRECT_KEY, OPEN_WITHOUT_TOKEN, RESET_FRAGMENT } from './login/links';
import { afterFirstPaint, useEffectAfterFirstPaint } from './afterFirstPaint';

// The kit's own stack names the colour-emoji fonts, and a named emoji font takes the digits (they
// have emoji forms). Emoji still show through the system's fallback.
const UI_FONT_STACK =
  "-apple-system, BlinkMacSystemFont, 'Microsoft YaHei', 'PingFang SC', 'Noto Sans SC', 'Segoe UI', Roboto, " +
  "'Helvetica Neue', Arial, sans-serif";

dayjs.locale('zh-cn');

const CloseDialog = deferredComponent(() => import('./CloseDialog').then((m) => m.CloseDialog));

function sweep(rootPath: string, when: 'start' | 'close') {
  loadStagingModule()
    .then((m) => m.sweepStaging(rootPath, undefined, { pageKeys: m.STAGING_PAGE_KEYS }))
    .then((count) => {
      if (count > 0) console.log((when === 'start' ? '[staging] 启动时清理 ' : '[staging] 关闭时清理 ') + count + ' 个过期文件');
    })
    .catch((error) => console.warn(when === 'start' ? '[staging] startup sweep failed:' : '[staging] sweep failed:', error));
}

function PageSpinner() {
  return (
    <div style={{ minHeight: 240, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
      <Spin tip="页面加载中...">
        <div style={{ width: 160, height: 80 }} />
      </Spin>
    </div>
  );
}

export function App() {
  useSystemInit();
  const token = useStore((s) => s.token);
  const location = useLocation();
  const [closeOpen, setCloseOpen] = useState(false);
  const closeShown = useOpenedOnce(closeOpen);

  // Once after mount.
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let disposed = false;
    if (isDesktopShell()) {
      appWindow
        .onCloseRequested((event) => {
          event.preventDefault();
          const root = useStore.getState().currentProject?.rootPath;
          if (root) sweep(root, 'close');
          setCloseOpen(true);
        })
        .then((off) => {
          if (disposed) off();
          else unlisten = off;
        })
        .catch((error) => console.warn('[tray] 注册关闭到托盘失败:', error));
    }

    // The sweep and the folder repair load the file services: after the first frame.
    const cancelFolderWork = afterFirstPaint(() => {
      const project = useStore.getState().currentProject;
      const root = project?.rootPath;
      if (root) sweep(root, 'start');
      if (!isDesktopShell() && project) {
        loadProjectFsModule()
          .then(async (m) => {
            await m.ensureBrowserHandle();
            if (root) await m.ensureProjectGalleryDirs(root);
          })
          .catch((error) => console.warn('[App] 自动补齐功能图库目录失败:', error));
      }
      if (root) {
        loadProjectFsModule()
          .then((m) => m.ensureProjectGalleryDirs(root))
          .catch((error) => console.warn('[App] 自动补齐功能图库目录失败:', error));
      }
    });

    const onKey = (event: KeyboardEvent) =>
      handleGlobalHotkey(event, {
        invoke,
        isDesktop: isDesktopShell,
        reload: () => window.location.reload(),
        toast: useStore.getState().messageApi,
      });
    window.addEventListener('keydown', onKey);
    return () => {
      disposed = true;
      cancelFolderWork();
      unlisten?.();
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  // Task types and models, again at every sign-in.
  useEffectAfterFirstPaint(() => {
    if (token) void loadTaskTypesAndModels(initStoreApi);
  }, [token]);

  // Without a token only the sign-in page, the shop list and the root are open. The providers stay
  // mounted across the redirect so that a toast shown on the way (the expiry warning) survives it.
  let redirect: JSX.Element | null = null;
  if (!token) {
    if (location.hash.startsWith(RESET_FRAGMENT) && location.pathname !== '/login') {
      redirect = <Navigate to={{ pathname: '/login', hash: location.hash }} replace />;
    } else if (!OPEN_WITHOUT_TOKEN.includes(location.pathname)) {
      try {
        sessionStorage.setItem(LOGIN_REDIRECT_KEY, location.pathname);
      } catch {
        /* ignored */
      }
      redirect = <Navigate to="/login" replace state={{ from: location.pathname }} />;
    }
  }

  return (
    <ConfigProvider locale={zhCN} theme={{ token: { colorPrimary: '#1677ff', fontFamily: UI_FONT_STACK } }}>
      <AntApp style={{ height: '100%' }}>
        {redirect ?? (
          <AppLayout>
            <ErrorBoundary resetKey={location.pathname}>
              <Suspense fallback={<PageSpinner />}>
                <AppRoutes />
              </Suspense>
            </ErrorBoundary>
          </AppLayout>
        )}
        {closeShown && (
          <Suspense fallback={null}>
            <CloseDialog open={closeOpen} onClose={() => setCloseOpen(false)} />
          </Suspense>
        )}
      </AntApp>
    </ConfigProvider>
  );
}

export default App;
