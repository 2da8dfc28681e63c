// "批量出图任务": the batches of drawing tasks (list, progress) and the submission of a new one,
// entered by hand or imported from a JSON file.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Button, Card, Empty, Input, Progress, Select, Space, Tabs, Tag, Typography, Upload } from 'antd';
import { DeleteOutlined, PlusOutlined, UploadOutlined } from '@ant-design/icons';
import { getBatchList } from '../../services/tasks/taskApi';
import { submitBatchItems } from '../../services/tasks/submitBatch';
import { useStore } from '../../shell/store';
import { BatchDetail } from './BatchDetail';
import {
  BATCH_MODELS,
  JSON_EXAMPLE,
  RESOLUTIONS,
  STEP_CHOICES,
  batchItems,
  batchStatusLook,
  itemPricing,
  newEntry,
  parseBatchJson,
  progressOf,
  validEntries,
  type BatchEntry,
} from './batchForm';
import { rejectionText } from '../../services/rejectionText';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { priceLabel } from '../../kits/generation/priceLabel';
import { useOneRun } from '../../kits/generation/useOneRun';

export const BATCH_LIST_REFRESH_MS = 10000;

interface BatchRow {
  batch_id: string | number;
  batch_name?: string;
  status?: string;
  completed_count?: number;
  total_count?: number;
  created_at?: string;
}

function BatchList() {
  const { message } = AntApp.useApp();
  const [rows, setRows] = useState<BatchRow[]>([]);
  const [open, setOpen] = useState<Set<string>>(new Set());

  useEffect(() => {
    let alive = true;
    const load = async () => {
      try {
        const answer = await getBatchList(1, 50);
        if (alive) setRows(Array.isArray(answer?.batches) ? answer.batches : []);
      } catch {
        if (alive) message.error('加载批量任务列表失败');
      }
    };
    void load();
    const timer = setInterval(() => void load(), BATCH_LIST_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [message]);

  const toggle = (id: string) =>
    setOpen((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  if (rows.length === 0) return <Empty description="暂无批量任务" />;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      {rows.map((b) => {
        const id = String(b.batch_id);
        const look = batchStatusLook(b.status);
        const completed = Number(b.completed_count ?? 0);
        const total = Number(b.total_count ?? 0);
        return (
          <Card key={id} data-testid="batch-card">
            <Space style={{ width: '100%', justifyContent: 'space-between' }}>
              <Space>
                <Typography.Text strong>{b.batch_name || '(未命名)'}</Typography.Text>
                <Typography.Text type="secondary">{id}</Typography.Text>
                <Tag color={look.color}>{look.label}</Tag>
              </Space>
              <Button type="link" onClick={() => toggle(id)}>
                {open.has(id) ? '收起详情' : '查看详情'}
              </Button>
            </Space>
            <Progress percent={progressOf(completed, total)} />
            <Space>
              <span>
                {completed}/{total} 已完成
              </span>
              {b.created_at && <Typography.Text type="secondary">创建于 {new Date(b.created_at).toLocaleString()}</Typography.Text>}
            </Space>
            {open.has(id) && <BatchDetail batchId={b.batch_id} />}
          </Card>
        );
      })}
    </Space>
  );
}

function EntryCard({ entry, index, onChange, onDelete }: { entry: BatchEntry; index: number; onChange: (e: BatchEntry) => void; onDelete: () => void }) {
  const size = `${entry.width}x${entry.height}`;
  const sizes = RESOLUTIONS.some(([w, h]) => `${w}x${h}` === size) ? RESOLUTIONS : [...RESOLUTIONS, [entry.width, entry.height] as [number, number]];
  return (
    <Card size="small" title={`任务 ${index + 1}`} extra={<Button danger icon={<DeleteOutlined />} onClick={onDelete} aria-label="删除任务" />}>
      <Space direction="vertical" style={{ width: '100%' }}>
        <div>
          <div>提示词</div>
          <Input.TextArea rows={2} value={entry.prompt} onChange={(e) => onChange({ ...entry, prompt: e.target.value })} placeholder="描述要生成的画面" />
        </div>
        <Space wrap>
          <span>分辨率</span>
          <Select
            style={{ width: 140 }}
            value={size}
            onChange={(v: string) => {
              const [w, h] = v.split('x').map(Number);
              onChange({ ...entry, width: w, height: h });
            }}
            options={sizes.map(([w, h]) => ({ value: `${w}x${h}`, label: `${w}×${h}` }))}
          />
          <span>模型</span>
          <Select style={{ width: 160 }} value={entry.model} onChange={(v: string) => onChange({ ...entry, model: v })} options={BATCH_MODELS.map((m) => ({ value: m, label: m }))} />
          <span>步数</span>
          <Select style={{ width: 100 }} value={entry.steps} onChange={(v: number) => onChange({ ...entry, steps: v })} options={STEP_CHOICES.map((s) => ({ value: s, label: `${s} 步` }))} />
        </Space>
        <div>
          <div>负面提示词（选填）</div>
          <Input value={entry.negative_prompt ?? ''} onChange={(e) => onChange({ ...entry, negative_prompt: e.target.value })} />
        </div>
      </Space>
    </Card>
  );
}

function BatchSubmit({ onSubmitted }: { onSubmitted: () => void }) {
  const { message } = AntApp.useApp();
  const [entries, setEntries] = useState<BatchEntry[]>([]);
  const [name, setName] = useState('');
  const valid = validEntries(entries);
  const items = useMemo(() => batchItems(entries), [entries]);
  // each item is one drawing task, charged on its own
  const cost = useSubmissionCost(items.length ? items.map(itemPricing) : null);
  const submitRun = useOneRun('batch-tasks', 'submit');

  const importJson = useCallback(
    async (file: File) => {
      try {
        const { entries: loaded, skipped } = parseBatchJson(await file.text());
        for (const s of skipped) message.warning(s);
        setEntries((prev) => [...prev, ...loaded]);
        message.success(`成功加载 ${loaded.length} 个任务`);
      } catch (e) {
        message.error(rejectionText(e, 'JSON 解析失败，请检查文件格式'));
      }
    },
    [message],
  );

  const submit = async () => {
    if (!items.length) {
      message.error('请至少添加一个有效的绘图任务');
      return;
    }
    try {
      const result = await submitBatchItems({ taskType: 'drawing', items, batchName: name.trim() || undefined });
      const id = result.batchId ?? `batch-${Date.now()}`;
      // The submission already turned its placeholder into this record; the store skips a second one.
      useStore.getState().addRunningTask({ id, taskNo: `BATCH-${id}`, taskType: 'batch', prompt: items[0].prompt, status: 'queued', submittedAt: Date.now() });
      message.success(`批量任务已提交！共 ${items.length} 个子任务`);
      setEntries([]);
      setName('');
      onSubmitted();
    } catch (e) {
      message.error(e instanceof Error && e.message ? e.message : '提交失败');
    }
  };

  return (
    <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
      <Space direction="vertical" style={{ flex: 1 }}>
        <Space>
          <Button icon={<PlusOutlined />} onClick={() => setEntries((prev) => [...prev, newEntry()])}>
            添加任务
          </Button>
          <Upload accept=".json" showUploadList={false} beforeUpload={(file) => (void importJson(file), false)}>
            <Button icon={<UploadOutlined />}>上传 JSON</Button>
          </Upload>
        </Space>
        <Input placeholder="例如：618促销主图批量生成" value={name} onChange={(e) => setName(e.target.value)} addonBefore="批量名称" />
        {entries.map((entry, i) => (
          <EntryCard
            key={entry.key}
            entry={entry}
            index={i}
            onChange={(next) => setEntries((prev) => prev.map((e) => (e.key === entry.key ? next : e)))}
            onDelete={() => setEntries((prev) => prev.filter((e) => e.key !== entry.key))}
          />
        ))}
        <Button type="primary" disabled={valid.length === 0} loading={submitRun.busy} onClick={() => void submitRun.run(submit)}>
          {priceLabel('提交批量任务', cost)}
        </Button>
      </Space>
      <Space direction="vertical" style={{ width: 380 }}>
        <Card size="small" title="JSON 格式">
          <pre style={{ whiteSpace: 'pre-wrap', fontSize: 12, margin: 0 }}>{JSON_EXAMPLE}</pre>
        </Card>
        <Card size="small" title="珀币说明">
          <ul style={{ paddingLeft: 18, margin: 0 }}>
            <li>每个任务根据分辨率和数量扣减珀币</li>
            <li>批量提交时一次性预扣全部珀币</li>
            <li>任务失败时自动退还珀币</li>
          </ul>
        </Card>
        <Card size="small" title="预览">
          <div>批量名称：{name.trim() || '(未命名)'}</div>
          <div>任务数量：{valid.length}</div>
        </Card>
      </Space>
    </div>
  );
}

export function BatchTasks() {
  const [tab, setTab] = useState('list');
  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>批量出图任务</Typography.Title>
      <Typography.Paragraph type="secondary">批量提交多个绘图任务，统一管理进度。支持 JSON 文件批量导入或手工填写。</Typography.Paragraph>
      <Tabs
        activeKey={tab}
        onChange={setTab}
        items={[
          { key: 'list', label: '批量任务列表', children: <BatchList /> },
          { key: 'submit', label: '提交批量任务', children: <BatchSubmit onSubmitted={() => setTab('list')} /> },
        ]}
      />
    </div>
  );
}

export default BatchTasks;
