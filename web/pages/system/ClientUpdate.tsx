// "软件更新": the running client's version against the newest published one, with downloads.
import { useCallback, useEffect, useState } from 'react';
import { Alert, App as AntApp, Button, Card, Descriptions, Empty, List, Space, Tag, Typography } from 'antd';
import { checkForUpdate, getCurrentVersion, FALLBACK_CLIENT_VERSION, type UpdateCheck } from '../../services/system/updates';
import { openExternal } from '../../shell/openExternal';

type CheckState = { kind: 'idle' } | { kind: 'newer'; answer: UpdateCheck } | { kind: 'latest'; answer: UpdateCheck } | { kind: 'failed' };

export function ClientUpdate() {
  const { message } = AntApp.useApp();
  const [current, setCurrent] = useState(FALLBACK_CLIENT_VERSION);
  const [state, setState] = useState<CheckState>({ kind: 'idle' });

  const check = useCallback(async () => {
    let mine = FALLBACK_CLIENT_VERSION;
    try {
      mine = await getCurrentVersion();
      setCurrent(mine);
    } catch {
      /* the built-in version stands until the service answers */
    }
    try {
      const answer = await checkForUpdate();
      if (answer?.version && answer.version !== mine) setState({ kind: 'newer', answer });
      else {
        setState({ kind: 'latest', answer: answer ?? {} });
        message.info('当前已是最新版本');
      }
    } catch {
      setState({ kind: 'failed' });
      message.error('无法连接到更新服务器，请稍后再试');
    }
  }, [message]);

  useEffect(() => {
    void check();
  }, [check]);

  const answer = state.kind === 'newer' || state.kind === 'latest' ? state.answer : null;
  const history = answer?.history ?? [];

  return (
    <div style={{ padding: 24, maxWidth: 860 }}>
      <Space align="center">
        <Typography.Title level={3} style={{ margin: 0 }}>软件更新</Typography.Title>
        <Tag color="blue">v{current}</Tag>
      </Space>
      <Descriptions column={2} style={{ margin: '16px 0' }}>
        <Descriptions.Item label="云端状态">{state.kind === 'idle' ? '-' : state.kind === 'failed' ? '未连接' : '已连接'}</Descriptions.Item>
        <Descriptions.Item label="上次检查">{state.kind === 'idle' ? '-' : '已检查'}</Descriptions.Item>
      </Descriptions>
      {state.kind === 'newer' && (
        <Alert
          type="success"
          showIcon
          message={`新版本 v${state.answer.version} 发布`}
          description={
            <Space direction="vertical" style={{ width: '100%' }}>
              <div>发布时间：{state.answer.date || '-'}</div>
              <div style={{ whiteSpace: 'pre-wrap' }}>{state.answer.body || '暂无更新说明'}</div>
              {state.answer.download_url && <Typography.Text copyable>{state.answer.download_url}</Typography.Text>}
              {state.answer.download_url && (
                <Button type="primary" onClick={() => void openExternal(state.answer.download_url!)}>立即下载</Button>
              )}
            </Space>
          }
        />
      )}
      {state.kind === 'latest' && <Empty description={<><div>暂无新版本</div><div>你使用的 v{current} 已是最新版本</div></>} />}
      {state.kind === 'failed' && <Alert type="error" showIcon message="无法连接到更新服务器" description="请检查网络连接或稍后重试" />}
      {history.length > 0 && (
        <Card title="最近历史版本" style={{ marginTop: 16 }}>
          <List
            dataSource={history}
            renderItem={(h) => (
              <List.Item
                actions={h.download_url ? [<Button key="d" type="link" onClick={() => void openExternal(h.download_url!)}>下载</Button>] : []}
              >
                <List.Item.Meta
                  title={`v${h.version} (${h.date || '-'})`}
                  description={h.download_url ? <Typography.Text copyable>{h.download_url}</Typography.Text> : '无下载链接'}
                />
              </List.Item>
            )}
          />
        </Card>
      )}
    </div>
  );
}

export default ClientUpdate;
