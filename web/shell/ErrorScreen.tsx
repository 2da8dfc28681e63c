// The error screen of a page that failed to render: what failed, and the ways out.
import { Button, Result } from 'antd';
import { loadAddress } from './fullLoad';

export function ErrorScreen({ error, onReload }: { error: Error; onReload: () => void }) {
  const copy = () => {
    const text = `${error.name}: ${error.message}\n${error.stack ?? ''}`;
    void navigator.clipboard?.writeText(text).catch(() => {});
  };
  return (
    <Result
      status="error"
      title="页面渲染异常"
      subTitle={error.message || '未知错误'}
      extra={[
        <Button key="home" onClick={() => loadAddress('/projects')}>
          🏠 HOME
        </Button>,
        <Button key="reload" type="primary" onClick={onReload}>
          重新加载
        </Button>,
        <Button key="copy" onClick={copy}>
          复制错误信息
        </Button>,
      ]}
    />
  );
}
