// "导出管理": the successful tasks whose results can be exported, the export jobs on the service,
// and the export dialog (format, quality, size, naming, folder).
import { useCallback, useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Button, Card, Col, Input, InputNumber, List, Modal, Popconfirm, Row, Select, Space, Statistic, Switch, Table, Tag, Typography } from 'antd';
import dayjs from 'dayjs';
import type { AITask } from '../../services/cloud/taskTypes';
import { getTasks } from '../../services/tasks/taskApi';
import { createExport, deleteExport, listExports, type ExportJob, type ExportRequest } from '../../services/tasks/exportApi';
import { refusalText } from '../admin/adminApi';

const EXPORT_STATUS: Record<string, [string, string]> = {
  pending: ['等待中', 'default'],
  exporting: ['导出中', 'processing'],
  completed: ['已完成', 'success'],
  failed: ['失败', 'error'],
};

export interface ExportSettings {
  format: 'png' | 'jpg' | 'webp';
  quality: number;
  resize: boolean;
  width: number;
  height: number;
  naming: string;
  outputPath: string;
}

export const EXPORT_DEFAULTS: ExportSettings = { format: 'png', quality: 90, resize: false, width: 1920, height: 1080, naming: '{taskId}_{index}', outputPath: '' };

const EXPORT_TEMPLATES: Array<{ name: string; summary: string; settings: Partial<ExportSettings> }> = [
  { name: '高清图片', summary: 'PNG / 100% / 原始尺寸', settings: { format: 'png', quality: 100, resize: false } },
  { name: '网页优化', summary: 'WebP / 85% / 1920px宽', settings: { format: 'webp', quality: 85, resize: true, width: 1920 } },
  { name: '社交媒体', summary: 'JPG / 90% / 1080px宽', settings: { format: 'jpg', quality: 90, resize: true, width: 1080 } },
];

export function exportRequest(task: AITask, s: ExportSettings): ExportRequest {
  return {
    task_id: task.id,
    file_paths: task.resultLocalPaths,
    format: s.format,
    quality: s.quality,
    resize: s.resize,
    ...(s.resize ? { resize_width: s.width, resize_height: s.height } : {}),
    naming: s.naming,
    ...(s.outputPath.trim() ? { output_path: s.outputPath.trim() } : {}),
  };
}

export const kbText = (bytes: number | undefined) => `${(Number(bytes ?? 0) / 1024).toFixed(1)} KB`;
const time = (v?: string) => (v ? dayjs(v).format('YYYY-MM-DD HH:mm') : '-');

export function ExportManager() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [jobs, setJobs] = useState<ExportJob[]>([]);
  const [target, setTarget] = useState<AITask | null>(null);
  const [settings, setSettings] = useState<ExportSettings>(EXPORT_DEFAULTS);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    try {
      const [taskAnswer, exportList] = await Promise.all([getTasks(), listExports().catch(() => [] as ExportJob[])]);
      setTasks(taskAnswer.tasks.filter((t) => t.status === 'success' && t.resultLocalPaths.length > 0));
      setJobs(exportList);
    } catch {
      message.error('加载数据失败');
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const startExport = async () => {
    if (!target) return;
    setBusy(true);
    try {
      await createExport(exportRequest(target, settings));
      message.success('导出任务已提交');
      setTarget(null);
      void load();
    } catch (e) {
      message.error(refusalText(e, '导出失败'));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (id: ExportJob['id']) => {
    try {
      await deleteExport(id);
      message.success('删除成功');
      void load();
    } catch {
      message.error('删除失败');
    }
  };

  const set = (fields: Partial<ExportSettings>) => setSettings((s) => ({ ...s, ...fields }));

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>导出管理</Typography.Title>
      <Typography.Paragraph type="secondary">支持导出任务结果为不同格式，可批量导出和配置导出模板。</Typography.Paragraph>
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col span={6}><Card><Statistic title="可导出任务" value={tasks.length} /></Card></Col>
        <Col span={6}><Card><Statistic title="已完成导出" value={jobs.filter((j) => j.status === 'completed').length} /></Card></Col>
        <Col span={6}><Card><Statistic title="等待/进行中" value={jobs.filter((j) => j.status === 'pending' || j.status === 'exporting').length} /></Card></Col>
        <Col span={6}>
          <Card>
            <Space direction="vertical">
              <Button onClick={() => setTemplatesOpen(true)}>创建导出模板</Button>
              <Button onClick={() => message.info('功能开发中')}>打开导出目录</Button>
            </Space>
          </Card>
        </Col>
      </Row>
      <Card title="可导出的任务" style={{ marginBottom: 16 }}>
        <Table<AITask>
          rowKey={(t) => String(t.id)}
          dataSource={tasks}
          pagination={{ pageSize: 5, showTotal: (n) => `共 ${n} 个` }}
          columns={[
            { title: '任务ID', dataIndex: 'id' },
            { title: '商品', dataIndex: 'productName', render: (v: string) => v || '-' },
            { title: '风格', dataIndex: 'presetName', render: (v: string) => v || '-' },
            { title: '结果数量', key: 'n', render: (_: unknown, t) => `${t.resultLocalPaths.length} 个` },
            { title: '创建时间', dataIndex: 'createdAt', render: time },
            {
              title: '操作',
              key: 'ops',
              render: (_: unknown, t) => (
                <Space>
                  <Button type="link" onClick={() => setTarget(t)}>导出</Button>
                  <Button type="link" onClick={() => navigate(`/results?taskId=${t.id}`)}>查看</Button>
                </Space>
              ),
            },
          ]}
        />
      </Card>
      <Card title="导出记录">
        <Table<ExportJob>
          rowKey={(j) => String(j.id)}
          dataSource={jobs}
          pagination={{ pageSize: 5, showTotal: (n) => `共 ${n} 条` }}
          columns={[
            { title: 'ID', dataIndex: 'id' },
            { title: '文件名', dataIndex: 'fileName' },
            { title: '格式', dataIndex: 'format', render: (v: string) => String(v ?? '').toUpperCase() },
            { title: '大小', dataIndex: 'size', render: kbText },
            { title: '状态', dataIndex: 'status', render: (v: string) => <Tag color={EXPORT_STATUS[v]?.[1]}>{EXPORT_STATUS[v]?.[0] ?? v}</Tag> },
            { title: '创建时间', dataIndex: 'createdAt', render: time },
            {
              title: '操作',
              key: 'ops',
              render: (_: unknown, j) => (
                <Space>
                  {j.status === 'completed' && <Button type="link" onClick={() => message.info('打开文件夹')}>打开</Button>}
                  <Popconfirm title="确认删除？" onConfirm={() => void remove(j.id)}>
                    <Button type="link" danger>删除</Button>
                  </Popconfirm>
                </Space>
              ),
            },
          ]}
        />
      </Card>

      <Modal open={!!target} title="导出设置" onCancel={() => setTarget(null)} onOk={() => void startExport()} okText="开始导出" cancelText="取消" confirmLoading={busy}>
        {target && (
          <Space direction="vertical" style={{ width: '100%' }}>
            <Typography.Text strong>任务 #{target.id} - {target.productName || '商品'}</Typography.Text>
            <div>共 {target.resultLocalPaths.length} 个文件待导出</div>
            <div>导出格式</div>
            <Select value={settings.format} onChange={(format) => set({ format })} style={{ width: 160 }} options={[{ value: 'png', label: 'PNG' }, { value: 'jpg', label: 'JPG' }, { value: 'webp', label: 'WebP' }]} />
            <div>图片质量</div>
            <InputNumber min={1} max={100} value={settings.quality} onChange={(v) => set({ quality: Number(v ?? 90) })} />
            <Space>
              <span>调整尺寸</span>
              <Switch checked={settings.resize} onChange={(resize) => set({ resize })} />
            </Space>
            {settings.resize && (
              <Space>
                <span>宽度</span>
                <InputNumber min={64} max={8192} value={settings.width} onChange={(v) => set({ width: Number(v ?? 1920) })} />
                <span>高度</span>
                <InputNumber min={64} max={8192} value={settings.height} onChange={(v) => set({ height: Number(v ?? 1080) })} />
              </Space>
            )}
            <div>命名规则</div>
            <Input value={settings.naming} onChange={(e) => set({ naming: e.target.value })} />
            <div>输出目录（可选）</div>
            <Input value={settings.outputPath} placeholder="留空则使用默认目录" onChange={(e) => set({ outputPath: e.target.value })} />
          </Space>
        )}
      </Modal>

      <Modal open={templatesOpen} title="导出模板" footer={null} onCancel={() => setTemplatesOpen(false)}>
        <Typography.Paragraph type="secondary">保存常用导出配置为模板，方便快速导出</Typography.Paragraph>
        <List
          dataSource={EXPORT_TEMPLATES}
          renderItem={(t) => (
            <List.Item
              style={{ cursor: 'pointer' }}
              onClick={() => {
                set(t.settings);
                message.success(`已应用模板：${t.name}`);
                setTemplatesOpen(false);
              }}
            >
              <List.Item.Meta title={t.name} description={t.summary} />
            </List.Item>
          )}
        />
      </Modal>
    </div>
  );
}

export default ExportManager;
