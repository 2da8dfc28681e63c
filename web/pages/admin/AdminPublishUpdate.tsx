// "发布新版本": publishes a client version with its installer, and manages the installers the
// service holds.
import { useCallback, useEffect, useState } from 'react';
import { Alert, App as AntApp, Button, Card, DatePicker, Form, Input, Popconfirm, Space, Table, Tag, Typography, Upload } from 'antd';
import { UploadOutlined } from '@ant-design/icons';
import dayjs, { type Dayjs } from 'dayjs';
import {
  clearPublishedVersion,
  deleteInstaller,
  getCurrentVersion,
  installerSize,
  listInstallers,
  publishUpdate,
  FALLBACK_CLIENT_VERSION,
  type PublishAnswer,
  type PublishedInstaller,
} from '../../services/system/updates';
import { UPDATE_UPLOAD_TARGET } from '../../shell/settings';
import { refusalText } from './adminApi';

interface PublishForm {
  version: string;
  date?: Dayjs;
  body?: string;
}

const isInstaller = (name: string) => /\.(exe|msi)$/i.test(name);
export const manualCopyCommand = (target = UPDATE_UPLOAD_TARGET) => `scp {安装包路径} ${target}`;

export function AdminPublishUpdate() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm<PublishForm>();
  const [current, setCurrent] = useState(FALLBACK_CLIENT_VERSION);
  const [file, setFile] = useState<File | null>(null);
  const [result, setResult] = useState<PublishAnswer | null>(null);
  const [files, setFiles] = useState<PublishedInstaller[]>([]);
  const [busy, setBusy] = useState(false);

  const loadCurrent = useCallback(async () => {
    try {
      setCurrent(await getCurrentVersion());
    } catch {
      /* the built-in version stands */
    }
  }, []);

  const loadFiles = useCallback(async () => {
    try {
      setFiles(await listInstallers());
    } catch {
      setFiles([]);
    }
  }, []);

  useEffect(() => {
    void loadCurrent();
    void loadFiles();
  }, [loadCurrent, loadFiles]);

  const publish = async (v: PublishForm) => {
    setBusy(true);
    try {
      const answer = await publishUpdate({ version: v.version.trim(), date: (v.date ?? dayjs()).format('YYYY-MM-DD'), body: v.body ?? '', file });
      setResult({ ...answer, version: answer?.version ?? v.version.trim() });
      message.success(`版本 v${answer?.version ?? v.version.trim()} 发布完成`);
      setFile(null);
      void loadFiles();
    } catch (e) {
      message.error(`发布失败: ${refusalText(e, '未知错误')}`);
    } finally {
      setBusy(false);
    }
  };

  const clear = async () => {
    try {
      await clearPublishedVersion();
      message.success('已清除发布的版本');
      form.resetFields();
      setResult(null);
      setFile(null);
      void loadCurrent();
    } catch {
      message.error('清除失败');
    }
  };

  const remove = async (f: PublishedInstaller) => {
    try {
      const a = await deleteInstaller(f.key, f.source);
      if (a?.success === false) {
        message.error(a.message || '删除失败');
        return;
      }
      message.success(a?.message || '删除成功');
      void loadFiles();
    } catch (e) {
      message.error(`删除失败: ${refusalText(e, '未知错误')}`);
    }
  };

  const synced = !!result?.cloud_sync && result.cloud_sync.includes('成功');

  return (
    <div style={{ padding: 24, maxWidth: 960 }}>
      <Space align="center">
        <Typography.Title level={3} style={{ margin: 0 }}>发布新版本</Typography.Title>
        <Tag color="blue">v{current}</Tag>
      </Space>
      <Card title="版本信息" style={{ marginTop: 16 }}>
        <Form form={form} layout="vertical" initialValues={{ date: dayjs() }} onFinish={(v) => void publish(v)}>
          <Form.Item name="version" label="新版本号" rules={[{ required: true, message: '请输入版本号' }]}>
            <Input placeholder="例: 1.0.0" style={{ width: 240 }} />
          </Form.Item>
          <Form.Item name="date" label="发布日期">
            <DatePicker format="YYYY-MM-DD" />
          </Form.Item>
          <Form.Item name="body" label="更新说明">
            <Input.TextArea rows={5} placeholder={'1. 新增批量出图任务\n2. 修复若干问题'} />
          </Form.Item>
          <Form.Item label="安装包文件">
            <Upload
              accept=".exe,.msi"
              maxCount={1}
              fileList={file ? [{ uid: 'installer', name: file.name, status: 'done' }] : []}
              beforeUpload={(f) => {
                if (!isInstaller(f.name)) message.error('请选择 .exe 或 .msi 安装包');
                else setFile(f);
                return false;
              }}
              onRemove={() => setFile(null)}
            >
              <Button icon={<UploadOutlined />}>选择安装包 (.exe/.msi)</Button>
            </Upload>
          </Form.Item>
          <Space>
            <Button type="primary" htmlType="submit" loading={busy}>发布更新</Button>
            <Popconfirm title="确定清除已发布的版本？" onConfirm={() => void clear()}>
              <Button danger>清除版本</Button>
            </Popconfirm>
          </Space>
        </Form>
      </Card>
      {result && (
        <Alert
          style={{ marginTop: 16 }}
          type={synced ? 'success' : result.success === false ? 'error' : 'warning'}
          message={`版本 v${result.version} ${result.success === false ? '发布失败' : '发布成功'}`}
          description={
            <Space direction="vertical" style={{ width: '100%' }}>
              <div>下载链接：{result.download_url ? <Typography.Text copyable>{result.download_url}</Typography.Text> : '-'}</div>
              <div>云端同步：{result.cloud_sync || '未尝试'}</div>
              {!synced && (
                <div>
                  <strong>手动同步到云端</strong>
                  <div>如果云端推送失败，请将安装包手动上传到服务器：</div>
                  <Typography.Text code copyable>{manualCopyCommand()}</Typography.Text>
                </div>
              )}
            </Space>
          }
        />
      )}
      <Card title="已发布的安装包" style={{ marginTop: 16 }}>
        <Table<PublishedInstaller>
          rowKey="key"
          dataSource={files}
          pagination={false}
          locale={{ emptyText: '暂无已发布的安装包' }}
          columns={[
            { title: '文件名', dataIndex: 'name', render: (v: string, f) => <Space>{v}<Tag color={f.source === 'cos' ? 'blue' : 'default'}>{f.source === 'cos' ? 'COS' : '本地'}</Tag></Space> },
            { title: '大小', dataIndex: 'size', render: (v: number) => installerSize(Number(v ?? 0)) },
            {
              title: '操作',
              key: 'ops',
              render: (_: unknown, f) => (
                <Popconfirm title="确认删除" description={`删除 ${f.name}？`} onConfirm={() => void remove(f)}>
                  <Button type="link" danger>删除</Button>
                </Popconfirm>
              ),
            },
          ]}
        />
      </Card>
    </div>
  );
}

export default AdminPublishUpdate;
