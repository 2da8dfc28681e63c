// 白底图: up to twelve product photos, one white-background task each, every result saved into
// the shop's materials ("白底图"). The prompt is the template, an extract request, or the
// template with the seller's supplement.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { App as AntApp, Button, Col, Input, Modal, Row, Space, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useRef, useState } from 'react';
import { WHITE_BG_KEY, useStore } from '../../shell/store';
import { resetPage, writePageJson } from '../../shell/pageMemory';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptAddress, keptList, outlivesPage } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import { formatCostShort } from '../../services/tasks/costEstimator';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { leavePage } from '../../services/tasks/pageTasks';
import { savedEventually } from '../../services/saving';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { getDefaultTemplateContent, listFeatureTemplates, type FeatureTemplate } from '../../services/templates/featureTemplateStore';
import { TemplatePromptEditor } from '../../services/templates/TemplatePromptEditor';
import { runCountsText } from '../../kits/generation/ActionArea';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { ImageGrid } from '../../kits/generation/ImageGrid';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import { buildWhiteBgPrompt } from './prompts/whiteBgPrompt';
import {
  MAX_SOURCES,
  PROMPT_KEY,
  SOURCE_NAMES_KEY,
  SOURCES_KEY,
  WHITE_BG_FEATURE_KEY,
  WHITE_BG_GALLERY_DIR,
  WHITE_BG_MEMORY_KEY,
  WHITE_BG_PAGE,
  WHITE_BG_STAGING_KEY,
  makeItems,
  pricedSubmission,
  savedFields,
  settleResult,
  submitItem,
  type WhiteBgItem,
} from './generation';
import { WhiteBgResultCard } from './components/WhiteBgResultCard';
import { WHITE_BG_HELP } from './help';
import { priceLabel } from '../../kits/generation/priceLabel';

function readSession<T>(key: string, fallback: T): T {
  try {
    const raw = sessionStorage.getItem(key);
    return raw === null ? fallback : (JSON.parse(raw) as T);
  } catch {
    return fallback;
  }
}
const writeSession = (key: string, value: unknown) => writePageJson(key, value);

/** The seller's names of the sources are kept by the sources' stored form. */
const nameKey = (url: string) => keptAddress(url) || url;

/** Custom first; the remembered default content, else the one marked default, else the first. */
function pickTemplate(list: FeatureTemplate[]): FeatureTemplate | undefined {
  const remembered = getDefaultTemplateContent(WHITE_BG_FEATURE_KEY, list.filter((t) => t.source === 'system'));
  return (remembered !== undefined ? list.find((t) => t.content === remembered) : undefined) ?? list.find((t) => t.isDefault) ?? list[0];
}

export function WhiteBgPage() {
  const { message } = AntApp.useApp();
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const items = useStore((s) => s.whiteBgState.tasks as WhiteBgItem[]);
  const setItems = useStore((s) => s.setWhiteBgTasks);
  const [sources, setSourcesState] = useState<string[]>(() => readSession<unknown[]>(SOURCES_KEY, []).filter(outlivesPage).slice(0, MAX_SOURCES));
  const [sourceNames, setSourceNamesState] = useState<Record<string, string>>(() => readSession<Record<string, string>>(SOURCE_NAMES_KEY, {}) ?? {});
  const [input, setInputState] = useState<string>(() => String(readSession<string>(PROMPT_KEY, '') ?? ''));
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | undefined>();
  const [systemPrompt, setSystemPrompt] = useState('');
  const [content, setContent] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const generateRun = useOneRun(WHITE_BG_PAGE, 'generate');
  const regenerateRun = useOneRun(WHITE_BG_PAGE, 'regenerate');

  // Stored by the staged files' paths, which outlive the page's own addresses; the names too.
  useShownListAgain(sources, rootPath, setSourcesState);
  const setSources = (next: string[]) => {
    setSourcesState(next);
    writeSession(SOURCES_KEY, keptList(next));
  };
  const nameSource = (url: string, name: string) =>
    setSourceNamesState((cur) => {
      const next = { ...cur, [nameKey(url)]: name };
      writeSession(SOURCE_NAMES_KEY, next);
      return next;
    });
  const setInput = (next: string) => {
    setInputState(next);
    writeSession(PROMPT_KEY, next);
  };
  const patchItem = useCallback((id: string, patch: Partial<WhiteBgItem>) => setItems((cur: WhiteBgItem[]) => cur.map((it) => (it.id === id ? { ...it, ...patch } : it))), [setItems]);

  // --- templates ---------------------------------------------------------------------------
  const loadTemplates = useCallback(async (keepSelection: boolean) => {
    const list = await listFeatureTemplates(WHITE_BG_FEATURE_KEY, WHITE_BG_FEATURE_KEY);
    setTemplates(list);
    if (keepSelection) return;
    const chosen = pickTemplate(list);
    setTemplateId(chosen?.id);
    setSystemPrompt(chosen?.systemPrompt ?? '');
    setContent(chosen?.content ?? '');
  }, []);
  useEffect(() => {
    void loadTemplates(false);
  }, [loadTemplates]);

  const currentPrompt = () => buildWhiteBgPrompt({ input, systemPrompt, content });

  // --- estimate: the very submission each picture makes ------------------------------------
  const perPicture = useSubmissionCost(pricedSubmission());
  const count = sources.length;
  const per = perPicture.total;
  const total = per * count;

  // --- results -----------------------------------------------------------------------------
  const { bind } = useGlobalTaskSync();
  const bound = useRef(new Set<string>());
  const itemsRef = useRef(items);
  itemsRef.current = items;

  const onSuccess = useRef<(id: string, task: RunningTask) => Promise<void>>(async () => {});
  onSuccess.current = async (id, task) => {
    const item = itemsRef.current.find((it) => it.id === id);
    if (!item || (item.status === 'success' && item.localPath)) return;
    // The saver writes the file; the page shows what it saved, or why it could not yet.
    const settled = await settleResult(task);
    if (!settled) {
      patchItem(id, { status: 'failed', error: '任务成功但未返回图片' });
      return;
    }
    const { imageUrl, save } = settled;
    if (save.state !== 'saved') {
      if (save.reason === '未选择店铺') message.warning('已生成，但未选择店铺目录，未自动保存到素材库');
      else message.error(`已生成，但自动保存失败：${save.reason ?? ''}`);
    }
    patchItem(id, { status: 'success', imageUrl: imageUrl.startsWith('blob:') ? undefined : imageUrl, ...savedFields(save) });
  };

  // A result shown as not saved takes its file once the saver's retry wrote it, also after a reload.
  const following = useRef(new Set<string>());
  useEffect(() => {
    for (const it of items) {
      if (it.status !== 'success' || it.localPath || it.taskId === undefined) continue;
      const key = `${it.id}|${it.taskId}`;
      if (following.current.has(key)) continue;
      following.current.add(key);
      void savedEventually(it.taskId).then((save) => {
        following.current.delete(key);
        const now = itemsRef.current.find((x) => x.id === it.id);
        if (now && now.taskId === it.taskId && !now.localPath) patchItem(it.id, savedFields(save));
      });
    }
  }, [items, patchItem]);

  useEffect(() => {
    for (const it of items) {
      if ((it.status !== 'queued' && it.status !== 'running') || it.taskId === undefined) continue;
      const key = `${it.id}|${it.taskId}`;
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      bind(it.taskId, {
        taskType: 'white_background',
        taskNo: `WBG-${it.taskId}`,
        prompt: it.prompt,
        onSuccess: (t) => void onSuccess.current(it.id, t),
        onFail: (t) => patchItem(it.id, { status: 'failed', error: t.errorMessage || '生成失败' }),
      });
    }
  }, [items, bind, patchItem]);

  const submitOne = async (item: WhiteBgItem, index: number, stillShown: () => boolean): Promise<boolean> => {
    patchItem(item.id, { status: 'queued', imageUrl: undefined, localPath: undefined, error: undefined, taskId: undefined, prompt: item.prompt });
    try {
      const { taskId } = await submitItem(item, index);
      if (!stillShown()) leavePage([taskId]);
      if (taskId === undefined || taskId === null) {
        patchItem(item.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      patchItem(item.id, { status: 'running', taskId });
      return true;
    } catch (e) {
      const text = (e instanceof Error && e.message) || '提交失败';
      patchItem(item.id, { status: 'failed', error: text });
      message.error(text);
      return false;
    }
  };

  const generate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    if (sources.length === 0) {
      message.warning('请至少添加一张待处理商品图');
      return;
    }
    const stillShown = sameRound(WHITE_BG_PAGE);
    const next = makeItems(sources, currentPrompt(), Date.now(), Object.fromEntries(sources.map((u) => [u, sourceNames[nameKey(u)] ?? ''])));
    leavePage(openTaskIds(itemsRef.current));
    setItems(next);
    await Promise.allSettled(next.map((it, i) => submitOne(it, i, stillShown)));
    message.success(`已提交 ${next.length} 个任务，结果生成后自动显示`);
  };

  const regenerate = (item: WhiteBgItem, prompt: string) => {
    const index = itemsRef.current.findIndex((it) => it.id === item.id);
    void regenerateRun.run(() => submitOne({ ...item, prompt }, Math.max(0, index), sameRound(WHITE_BG_PAGE)), item.id);
  };

  // --- sources -----------------------------------------------------------------------------
  const takeFiles = async (files: File[], replaceAt?: number) => {
    const file = files[0];
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      message.error('只能上传图片文件');
      return;
    }
    if (replaceAt === undefined && sources.length >= MAX_SOURCES) {
      message.warning('最多 12 张待处理图');
      return;
    }
    const up = await uploadReferenceImage(file, 'product');
    if (!up.success) {
      message.error(up.error || '图片上传失败');
      return;
    }
    let url = up.image.url;
    try {
      url = await normalizeToPersistableUrl(url, file, useStore.getState().currentProject?.rootPath ?? '', WHITE_BG_STAGING_KEY);
    } catch (e) {
      console.warn('[白底图] 暂存失败，使用上传地址:', e);
    }
    if (file.name) nameSource(url, file.name);
    setSourcesState((cur) => {
      const list = replaceAt !== undefined ? cur.map((u, i) => (i === replaceAt ? url : u)) : [...cur, url].slice(0, MAX_SOURCES);
      writeSession(SOURCES_KEY, keptList(list));
      return list;
    });
  };

  const fromGallery = async (url: string) => {
    if (sources.length >= MAX_SOURCES) {
      message.warning('最多 12 张待处理图');
      return;
    }
    const persistable = await normalizeToPersistableUrl(url, null, rootPath, WHITE_BG_STAGING_KEY).catch(() => url);
    setSources([...sources, persistable]);
    message.success('已添加到待处理图');
  };

  const fromGalleryEdit = (url: string, absolutePath?: string) => {
    setItems((cur: WhiteBgItem[]) => [
      ...cur,
      { id: `wb-${Date.now()}-import-${Math.random().toString(36).slice(2, 6)}`, sourceUrl: url, sourceName: '图库导入', prompt: '', status: 'success', imageUrl: url, localPath: absolutePath },
    ]);
    message.success('已添加到生成结果区');
  };

  // Only this page starts over; its items' running tasks are still saved.
  const reset = () => {
    startOver(WHITE_BG_PAGE);
    leavePage(openTaskIds(itemsRef.current));
    setSourcesState([]);
    setSourceNamesState({});
    setInputState('');
    setContent('');
    useStore.getState().clearWhiteBgTasks();
    resetPage({ pageKeys: [WHITE_BG_MEMORY_KEY], sessionKeys: [SOURCES_KEY, PROMPT_KEY, SOURCE_NAMES_KEY], localKeys: [WHITE_BG_KEY] });
  };

  const success = items.filter((i) => i.status === 'success').length;
  const failed = items.filter((i) => i.status === 'failed').length;
  const running = items.filter((i) => i.status === 'queued' || i.status === 'running').length;
  const costText = perPicture.error || per <= 0 ? '预算估算中…' : `预估消耗：${total} 珀币（${formatCostShort(per)}/张 × ${count}张）`;

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }} size={12}>
      <div>
        <Typography.Text strong>待处理商品图（{sources.length}/12）</Typography.Text>
        <div style={{ color: '#999', fontSize: 12, margin: '2px 0 6px' }}>点击 / 拖拽上传，或图库右键发送</div>
        <ImageGrid images={sources} max={MAX_SOURCES} onChange={setSources} onFiles={takeFiles} limitText={() => '最多 12 张待处理图'} testId="white-bg-sources" />
      </div>
      <div>
        <Typography.Text strong>输入提示词</Typography.Text>
        <div style={{ color: '#999', fontSize: 12, margin: '2px 0 6px' }}>可留空（套模板白底图）；「提取xx」只保留指定物体；其它文字作为补充要求叠加到模板</div>
        <Input.TextArea
          rows={5}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          placeholder="可留空：按模板生成白底图；输入「提取xx」只保留指定物体（如：提取水杯）；或写补充要求叠加到模板（如：保持红色）"
        />
      </div>
      <div>
        <Typography.Text strong>提示词模板</Typography.Text>
        <TemplatePromptEditor
          featureKey={WHITE_BG_FEATURE_KEY}
          templates={templates}
          selectedTemplateId={templateId}
          prompt={content}
          onPromptChange={setContent}
          onTemplateChange={(id, t) => {
            setTemplateId(id);
            if (t) {
              setContent(t.content);
              setSystemPrompt(t.systemPrompt ?? '');
            }
          }}
          onTemplatesChanged={() => void loadTemplates(true)}
          textareaPlaceholder="模板内容（可编辑 / 保存为模板）"
          collapsible
          defaultCollapsed
        />
      </div>
    </Space>
  );
  const mainButton = (
    <>
      <div data-testid="white-bg-cost" style={{ color: '#666' }}>
        {costText}
      </div>
      <Button type="primary" block loading={generateRun.busy} onClick={() => void generate()}>
        {priceLabel('生成白底图', { total, error: perPicture.error })}
      </Button>
    </>
  );

  const preview = (
    <div>
      <Space style={{ marginBottom: 8 }}>
        <Typography.Text strong>生成结果</Typography.Text>
        <Tag color="green">{success} 成功</Tag>
        <Tag color="red">{failed} 失败</Tag>
        {running > 0 && <Tag color="blue">{running} 生成中</Tag>}
      </Space>
      {items.length === 0 ? (
        <div style={{ color: '#999', padding: 24, textAlign: 'center' }}>添加待处理图后点击生成，结果会逐张显示在这里</div>
      ) : (
        <Row gutter={[8, 8]}>
          {items.map((it) => (
            <Col span={8} key={it.id}>
              <WhiteBgResultCard
                item={it}
                rootPath={rootPath}
                onRegenerate={() => regenerate(it, currentPrompt())}
                regeneratePrice={perPicture}
                onEdit={() => setEditing({ id: it.id, text: it.prompt })}
                onRemove={() => setItems((cur: WhiteBgItem[]) => cur.filter((x) => x.id !== it.id))}
                onCopy={() => {
                  void navigator.clipboard?.writeText(it.prompt).then(
                    () => message.success('已复制提示词'),
                    () => message.error('复制失败'),
                  );
                }}
              />
            </Col>
          ))}
        </Row>
      )}
    </div>
  );

  const editingItem = editing ? items.find((i) => i.id === editing.id) : undefined;
  return (
    <div data-testid="white-bg-page">
      <EcommerceLayout
        title="白底图"
        titleExtra={
          <Space size={2}>
            <Tooltip title="刷新页面">
              <Button type="text" aria-label="刷新页面" icon={<ReloadOutlined />} onClick={reset} />
            </Tooltip>
            <Tooltip title="查看帮助">
              <Button type="text" aria-label="查看帮助" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
            </Tooltip>
          </Space>
        }
        description="批量生成纯白背景商品图，结果自动保存到素材库「白底图」"
        hideMaterialsSection
        rootPath={rootPath}
        operationPanel={operation}
        actionArea={mainButton}
        actionStatus={runCountsText({ running, success, failed })}
        previewPanel={preview}
        galleryPanel={
          <div style={{ height: 480 }}>
            <GalleryBrowser rootPath={rootPath || undefined} currentFunctionDir={WHITE_BG_GALLERY_DIR} height="100%" onSendToReference={(u: string) => void fromGallery(u)} onEditImage={fromGalleryEdit} />
          </div>
        }
      />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={WHITE_BG_HELP} width={600} />
      <Modal
        open={!!editing}
        title={`编辑提示词 - ${editingItem?.sourceName ?? ''}`}
        okText={priceLabel('确认重生成', perPicture)}
        cancelText="取消"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (!editing || !editingItem) return;
          if (!editing.text.trim()) {
            message.warning('提示词不能为空');
            return;
          }
          regenerate(editingItem, editing.text);
          setEditing(null);
        }}
      >
        <Input.TextArea rows={12} value={editing?.text ?? ''} placeholder="编辑当前图提示词，确认后仅重生成这一张" onChange={(e) => editing && setEditing({ ...editing, text: e.target.value })} />
      </Modal>
    </div>
  );
}

export default WhiteBgPage;
