import { Component, type ComponentType, type ErrorInfo, type ReactNode } from 'react';
import { withFirstPaintWork } from './afterFirstPaint';

interface State {
  error: Error | null;
}

interface Props {
  children: ReactNode;
  /** The page's address: the error screen belongs to the page that threw and goes when another opens. */
  resetKey?: string;
}

type Screen = ComponentType<{ error: Error; onReload: () => void }>;

// The error screen (the kit's result view and its pictures) is not part of the first frame: its code
// loads once that frame is out. An error before then shows the title and the reason at once and
// the whole screen as soon as its code is in.
let LoadedScreen: Screen | undefined;
let pending: Promise<Screen> | undefined;

function loadScreen(): Promise<Screen> {
  pending ??= import('./ErrorScreen').then(
    (m) => (LoadedScreen = m.ErrorScreen),
    (error: unknown) => {
      pending = undefined;
      throw error;
    },
  );
  return pending;
}

withFirstPaintWork(() => {
  loadScreen().catch((error) => console.warn('[startup] 组件预加载失败:', error));
});

/** Catches a page's render error so that the header and the menu stay usable. */
export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null };
  private mounted = false;

  componentDidMount() {
    this.mounted = true;
  }

  componentWillUnmount() {
    this.mounted = false;
  }

  componentDidUpdate(previous: Props) {
    if (this.state.error && previous.resetKey !== this.props.resetKey) this.setState({ error: null });
  }

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('[ErrorBoundary] 捕获到渲染错误:', error, info.componentStack);
    if (LoadedScreen) return;
    loadScreen().then(
      () => this.mounted && this.forceUpdate(),
      (loadError) => console.warn('[ErrorBoundary] 错误页加载失败:', loadError),
    );
  }

  private reload = () => {
    this.setState({ error: null });
    window.location.reload();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const Screen = LoadedScreen;
    if (Screen) return <Screen error={error} onReload={this.reload} />;
    return (
      <div role="alert" style={{ padding: '48px 32px', textAlign: 'center' }}>
        <div style={{ fontSize: 24, marginBottom: 8 }}>页面渲染异常</div>
        <div>{error.message || '未知错误'}</div>
      </div>
    );
  }
}
