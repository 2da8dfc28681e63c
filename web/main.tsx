// Entry module. The order of the steps below matters: the client and the stores exist (and have
// restored themselves) before the reload check clears the stored page state.
import './shell/apiClient';
import { useStore } from './shell/store';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import { resetAfterReload } from './shell/pageMemory';
import { App } from './shell/App';
import { preloadLoginPage } from './shell/login/lazyLoginPage';
import { OPEN_WITHOUT_TOKEN, RESET_FRAGMENT, startsOnSignIn } from './shell/login/links';
import { withFirstPaintWork } from './shell/afterFirstPaint';
import logoUrl from './shell/assets/logo.png';
import './shell/global.css';
import { rejectionText } from './services/rejectionText';

export { looksLikeStructuredAnalysis } from './shell/structuredText';

// The desktop host opens the packaged start page by its file name; the interface's root is "/".
if (window.location.pathname === '/index.html') {
  window.history.replaceState(window.history.state, '', '/' + window.location.search + window.location.hash);
}

// A reload (F5) starts every page empty; the stores keep what they restored in memory. A reload
// a page's own reset asked for has cleared that page only.
try {
  const entry = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined;
  if (entry && entry.type === 'reload' && resetAfterReload() === 'all') {
    console.log('[App] F5 检测，已清除所有页面持久化（统一 pageReset）');
  }
} catch {
  /* no navigation timing: nothing to reset */
}

// Known noise of the component kit under strict mode.
const printError = console.error.bind(console);
console.error = (...args: unknown[]) => {
  const noisy = args.some((a) => {
    const text = rejectionText(a, String(a));
    return text.includes('findDOMNode') || text.includes('DomWrapper') || text.includes('Static function can not consume context');
  });
  if (!noisy) printError(...args);
};

if (!document.querySelector('link[rel="icon"]')) {
  const icon = document.createElement('link');
  icon.rel = 'icon';
  icon.type = 'image/png';
  icon.href = logoUrl;
  document.head.appendChild(icon);
}

const render = () =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <BrowserRouter future={{ v7_relativeSplatPath: true, v7_startTransition: true }}>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );

// When the first page is the sign-in page, wait for its chunk (fetched beside the entry) so that
// the first paint shows it whole. If it cannot be fetched, the route shows the error. The root and
// the shop list, where the desktop start lands, need no session and do not wait for it; without a
// session the sign-in page is the next one, so its code follows the first frame.
const signedIn = Boolean(useStore.getState().token);
if (!signedIn && startsOnSignIn(window.location.pathname, window.location.hash, OPEN_WITHOUT_TOKEN, RESET_FRAGMENT))
  preloadLoginPage().then(render, (error: unknown) => {
    console.warn('[startup] 登录页加载失败:', error);
    render();
  });
else {
  render();
  if (!signedIn)
    withFirstPaintWork(() => {
      preloadLoginPage().catch((error: unknown) => console.warn('[startup] 组件预加载失败:', error));
    });
}
