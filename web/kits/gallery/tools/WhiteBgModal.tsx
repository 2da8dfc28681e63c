// White backgrounds for one or several images, shown one at a time: a template prompt, the
// balance and the cost, one task per image; the result saver writes each result into the
// materials' "白底图" and the dialog shows what it saved.
import { useEffect, useMemo, useRef, useState } from 'react';
import { App as AntApp, Button, Modal, Progress, Space, Spin, Tag, Typography } from 'antd';
import { LeftOutlined, RightOutlined } from '@ant-design/icons';
import { apiClient } from '../../../shell/apiClient';
import { useStore } from '../../../shell/store';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import { TemplatePromptEditor } from '../../../services/templates/TemplatePromptEditor';
import { getDefaultFeatureTemplateId, listFeatureTemplates, type FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import { entryDisplayUrl } from './convertImage';
import { canAffordWhiteBg, composeWhiteBgPrompt, preselectTemplate, WHITE_BG_FALLBACK_PROMPT, WHITE_BG_FEATURE_KEY } from './imageTools';
import { useOneRun } from '../../generation/useOneRun';
import { DIALOG_WAIT_MS, dialogFileName, submitWhiteBg, waitWhiteBg, whiteBgSavePlan, whiteBgSubmission } from './whiteBackground';
import { lastName } from '../galleryFiles';
import { retryPendingSaves, settledSave, type ResultSave } from '../../../services/saving';
import { rejectionText } from '../../../services/rejectionText';

type ItemStatus = 'idle' | 'waiting' | 'running' | 'done' | 'failed';

interface Item {
  entry: GalleryEntry;
  url: string;
  status: ItemStatus;
  taskId?: number;
  result?: string;
  savedName?: string;
  /** Why the saver could not write the result yet. */
  unsaved?: string;
  error?: string;
}

export interface WhiteBgModalProps {
  entries: GalleryEntry[] | null;
  root: string;
  onClose: (savedAny: boolean) => void;
}

/** GET /auth/me: `points` is a number or a record with `balance`. */
export async function fetchBalance(): Promise<number | null> {
  try {
    const me = await apiClient.get<{ points?: number | { balance?: number } }>('/auth/me');
    const p = me?.points;
    const n = typeof p === 'number' ? p : Number(p?.balance);
    return Number.isFinite(n) ? n : null;
  } catch {
    return null;
  }
}

export function WhiteBgModal({ entries, root, onClose }: WhiteBgModalProps) {
  const { message } = AntApp.useApp();
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const unit = useSubmissionCost(whiteBgSubmission('', '', drawingModel)).total;
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | undefined>();
  const [prompt, setPrompt] = useState('');
  const [balance, setBalance] = useState<number | null>(null);
  const [items, setItems] = useState<Item[]>([]);
  const [current, setCurrent] = useState(0);
  const [running, setRunning] = useState(false);
  // One run per click: a double click (or a press that arrives late) must not pay twice.
  const generateRun = useOneRun('gallery-white-bg', 'generate');
  const [finished, setFinished] = useState(false);
  const [loadingTemplates, setLoadingTemplates] = useState(false);
  const savedAny = useRef(false);
  const itemsRef = useRef<Item[]>([]);
  const open = !!entries && entries.length > 0;

  const setItem = (i: number, patch: Partial<Item>) => {
    itemsRef.current = itemsRef.current.map((it, k) => (k === i ? { ...it, ...patch } : it));
    setItems(itemsRef.current);
  };

  const loadTemplates = async (keep?: string) => {
    setLoadingTemplates(true);
    try {
      const list = await listFeatureTemplates(WHITE_BG_FEATURE_KEY, WHITE_BG_FEATURE_KEY);
      setTemplates(list);
      const chosen = (keep ? list.find((t) => t.id === keep) : undefined) ?? preselectTemplate(list, getDefaultFeatureTemplateId(WHITE_BG_FEATURE_KEY));
      setTemplateId(chosen?.id);
      if (!keep) setPrompt(chosen?.content || WHITE_BG_FALLBACK_PROMPT);
    } finally {
      setLoadingTemplates(false);
    }
  };

  useEffect(() => {
    if (!open) return;
    savedAny.current = false;
    itemsRef.current = entries!.map((entry) => ({ entry, url: '', status: 'idle' }));
    setItems(itemsRef.current);
    setCurrent(0);
    setRunning(false);
    setFinished(false);
    void loadTemplates();
    void fetchBalance().then(setBalance);
    entries!.forEach((e, i) => void entryDisplayUrl(e).then((url) => setItem(i, { url })));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entries]);

  const n = items.length;
  const total = unit > 0 ? unit * n : 0;
  const template = useMemo(() => templates.find((t) => t.id === templateId), [templates, templateId]);
  const done = items.filter((i) => i.status === 'done' || i.status === 'failed').length;

  const generate = async () => {
    setRunning(true);
    const text = composeWhiteBgPrompt(prompt, template);
    try {
      for (let i = 0; i < itemsRef.current.length; i++) {
        const it = itemsRef.current[i];
        try {
          const url = it.url || (await entryDisplayUrl(it.entry));
          const sub = await submitWhiteBg(url, text, i, whiteBgSavePlan(root, dialogFileName(it.entry.name)));
          setItem(i, { taskId: sub.taskId, status: 'waiting' });
        } catch (e) {
          setItem(i, { status: 'failed', error: rejectionText(e, String(e)) });
        }
      }
      for (let i = 0; i < itemsRef.current.length; i++) {
        const it = itemsRef.current[i];
        if (it.taskId === undefined || it.status === 'failed') continue;
        setCurrent(i);
        setItem(i, { status: 'running' });
        try {
          setItem(i, { status: 'done', result: await waitWhiteBg(it.taskId, DIALOG_WAIT_MS) });
          void settledSave(it.taskId).then((s) => showSave(i, s));
        } catch (e) {
          setItem(i, { status: 'failed', error: rejectionText(e, String(e)) });
        }
      }
    } finally {
      setRunning(false);
      setFinished(true);
      void fetchBalance().then(setBalance);
    }
  };

  const showSave = (i: number, s: ResultSave) => {
    if (s.state === 'saved') {
      setItem(i, { savedName: lastName(s.paths[0] ?? ''), unsaved: undefined });
      savedAny.current = true;
    } else setItem(i, { unsaved: s.reason || '等待保存' });
  };

  // The saver wrote the result when its task finished; saving here waits for that, or retries a
  // save that failed. Nothing is submitted again.
  const saveOne = async (i: number): Promise<boolean> => {
    const it = itemsRef.current[i];
    if (!it?.result || it.savedName || it.taskId === undefined) return false;
    retryPendingSaves();
    const s = await settledSave(it.taskId);
    showSave(i, s);
    if (s.state === 'saved') {
      message.success(`「${lastName(s.paths[0] ?? '')}」已保存`);
      return true;
    }
    message.error(`保存失败：${s.reason || '未知错误'}`);
    return false;
  };

  const saveAll = async (announce: boolean) => {
    const pending = itemsRef.current.map((it, i) => (it.result && !it.savedName ? i : -1)).filter((i) => i >= 0);
    if (pending.length === 0) {
      if (announce) message.info('所有结果已经保存');
      return;
    }
    let ok = 0;
    for (const i of pending) if (await saveOne(i)) ok++;
    if (announce) message.success(`已保存 ${ok} 张白底图`);
  };

  const close = async () => {
    if (running) return;
    await saveAll(false);
    onClose(savedAny.current);
  };

  const it = items[current];
  const statusLine = (s?: ItemStatus) => (s === 'running' ? '正在生成...' : s === 'failed' ? '生成失败' : s === 'waiting' || s === 'idle' ? '等待处理' : '');
  const affordable = canAffordWhiteBg(balance ?? 0, total);

  return (
    <Modal title="白底图生成" open={open} width={860} mask={false} maskClosable={false} footer={null} onCancel={() => void close()} destroyOnClose>
      <div style={{ display: 'flex', gap: 16 }} data-testid="whitebg-dialog">
        <div style={{ flex: '0 0 380px' }}>
          {running && <Progress percent={n ? Math.round((done / n) * 100) : 0} format={() => `${done} / ${n}`} />}
          {it && (
            <div style={{ position: 'relative', textAlign: 'center' }}>
              <div style={{ height: 320, background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
                {it.status === 'done' && it.result ? (
                  <img src={it.result} alt="" style={{ maxWidth: '100%', maxHeight: 320 }} />
                ) : it.url ? (
                  <div style={{ position: 'relative' }}>
                    <img src={it.url} alt="" style={{ maxWidth: '100%', maxHeight: 300, opacity: it.status === 'idle' ? 1 : 0.5 }} />
                    {it.status !== 'idle' && <div style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>{statusLine(it.status)}</div>}
                  </div>
                ) : (
                  <Spin />
                )}
              </div>
              {n > 1 && (
                <Space style={{ marginTop: 6 }}>
                  <Button icon={<LeftOutlined />} onClick={() => setCurrent((c) => (c - 1 + n) % n)} aria-label="上一张" />
                  <Button icon={<RightOutlined />} onClick={() => setCurrent((c) => (c + 1) % n)} aria-label="下一张" />
                </Space>
              )}
              <div style={{ marginTop: 6 }}>
                <Typography.Text ellipsis style={{ maxWidth: 260 }}>
                  {it.entry.name}
                </Typography.Text>{' '}
                <span>{`${current + 1} / ${n}`}</span>{' '}
                {it.status === 'done' && <Tag color={it.savedName ? 'green' : 'orange'}>{it.savedName ? '已保存' : it.unsaved ? `未保存：${it.unsaved}` : '未保存'}</Tag>}
                {it.status === 'failed' && <Tag color="red">生成失败</Tag>}
              </div>
            </div>
          )}
        </div>
        <div style={{ flex: 1, minWidth: 0 }}>
          <Typography.Text strong>提示词模板</Typography.Text>
          {loadingTemplates ? (
            <div style={{ padding: 16 }}>
              <Spin />
            </div>
          ) : (
            <TemplatePromptEditor
              featureKey={WHITE_BG_FEATURE_KEY}
              templates={templates}
              selectedTemplateId={templateId}
              prompt={prompt}
              onPromptChange={setPrompt}
              onTemplateChange={(id, t) => {
                setTemplateId(id);
                if (t) setPrompt(t.content);
              }}
              onTemplatesChanged={() => void loadTemplates(templateId)}
            />
          )}
          {!loadingTemplates && !templates.some((t) => t.source === 'system') && (
            <Typography.Paragraph type="secondary" style={{ marginTop: 8 }}>
              暂无系统模板。可在「标准提示词模板」管理页创建 'generate_white_bg' 功能块添加模板， 或使用下方「保存为模板」创建自定义模板。当前使用保底提示词。
            </Typography.Paragraph>
          )}
          <Typography.Paragraph style={{ marginTop: 12 }}>
            {`珀币余额：${balance ?? 0}`}
            {unit > 0 ? ` | 预估消耗：${total} (${unit}/张)` : ' | 估算中...'}
          </Typography.Paragraph>
          <Space wrap>
            {!finished && (
              <Button type="primary" loading={running || generateRun.busy} disabled={!affordable || running || n === 0} onClick={() => void generateRun.run(generate)}>
                {`生成白底图${unit > 0 ? ` ${unit}/张 × ${n}张 = ${total}` : ' 估算中...'}`}
              </Button>
            )}
            {finished && (
              <>
                <Button onClick={() => void saveOne(current)} disabled={!it?.result || !!it?.savedName}>
                  {it?.unsaved ? '重试保存当前' : '保存当前'}
                </Button>
                <Button onClick={() => void saveAll(true)}>全部保存</Button>
                <Button type="primary" onClick={() => void close()}>
                  关闭（自动保存剩余）
                </Button>
              </>
            )}
          </Space>
        </div>
      </div>
    </Modal>
  );
}

export default WhiteBgModal;
