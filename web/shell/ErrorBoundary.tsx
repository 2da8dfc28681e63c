import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button, Result } from 'antd';

interface State {
  error: Error | null;
}

interface Props {
  children: ReactNode;
  /** The page's address: the error screen belongs to the page that threw and goes when another opens. */
  resetKey?: string;
}

/** Catches a page's render error so that the header and the menu stay usable. */
export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  componentDidUpdate(previous: Props) {
    if (this.state.error && previous.resetKey !== this.props.resetKey) this.setState({ error: null });
  }

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('[ErrorBoundary] 捕获到渲染错误:', error, info.componentStack);
  }

  private copy = () => {
    const e = this.state.error;
    if (!e) return;
    const text = `${e.name}: ${e.message}\n${e.stack ?? ''}`;
    void navigator.clipboard?.writeText(text).catch(() => {});
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <Result
        status="error"
        title="页面渲染异常"
        subTitle={error.message || '未知错误'}
        extra={[
          <Button key="home" onClick={() => window.location.assign('/projects')}>
            🏠 HOME
          </Button>,
          <Button
            key="reload"
            type="primary"
            onClick={() => {
              this.setState({ error: null });
              window.location.reload();
            }}
          >
            重新加载
          </Button>,
          <Button key="copy" onClick={this.copy}>
            复制错误信息
          </Button>,
        ]}
      />
    );
  }
}
