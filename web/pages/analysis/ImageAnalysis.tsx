// 图片分析: one optional image and a prompt; with an image a professional e-commerce visual
// analysis, without one a plain chat. Every answer joins the conversation list, which is kept
// in the shop as a Markdown report.
import { CopyOutlined, DeleteOutlined, StarFilled, StarOutlined } from '@ant-design/icons';
import { Button, Card, Checkbox, Col, Collapse, Empty, Input, List, Row, Select, Space, Spin, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { refreshAccount } from '../../shell/layout/accountRefresh';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { useShownAgain } from '../../services/files/useShownAgain';
import { dataUrlToPngDataUrl, fileToPngDataUrl } from '../../services/files/imageExif';
import { blobToDataUrl } from '../../services/files/canvasCodec';
import { analysisModelOptions } from '../../services/models/pageModels';
import { getModelOptionsByType } from '../../services/models/modelsConfig';
import { submitTask } from '../../services/tasks/submitTask';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { listFeatureTemplates, setDefaultFeatureTemplate, type FeatureTemplate } from '../../services/templates/featureTemplateStore';
import { ActionArea, PINNED_PANE } from '../../kits/generation/ActionArea';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { MarkdownText } from '../../kits/generation/MarkdownText';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import {
  ACTIVE_KEY,
  CONVERSATIONS_KEY,
  FALLBACK_TEMPLATE,
  FEATURE_KEY,
  FUNCTION_KEY,
  IMAGE_KEY,
  MAX_PROMPT,
  REPORT_CATEGORY,
  RESULT_KEY,
  TASK_KEY,
  TEMPLATE_ID_KEY,
  activeAfterDelete,
  chatSubmission,
  conversationPrompt,
  reportFileName,
  reportText,
  shrinkImageFile,
  splitReport,
  type Conversation,
} from './imageAnalysis';
import { TemplateManager } from './TemplateManager';
import { failureText } from '../../kits/generation/sets/failureText';
import { priceLabel } from '../../kits/generation/priceLabel';

const readSession = <T,>(key: string, fallback: T): T => {
  try {
    const raw = sessionStorage.getItem(key);
    return raw === null ? fallback : (JSON.parse(raw) as T);
  } catch {
    return fallback;
  }
};
const writeSession = (key: string, value: unknown) => {
  try {
    if (value === null || value === undefined) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    /* storage full */
  }
};

export function ImageAnalysis() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const outputLanguage = useStore((s) => s.outputLanguage);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const storeModel = useStore((s) => s.selectedLanguageModel);
  const [image, setImage] = useState<string>(() => {
    const stored = readSession<unknown>(IMAGE_KEY, '');
    return outlivesPage(stored) ? stored : '';
  });
  // A staged picture is stored by its file's path and read again from the shop folder.
  useShownAgain([image], rootPath, (shownOf) => setImage((cur) => shownOf(cur) ?? ''));
  const [file, setFile] = useState<File | null>(null);
  const [prompt, setPrompt] = useState('');
  const [model, setModel] = useState('');
  const [loading, setLoading] = useState(false);
  const turnRun = useOneRun('image-analysis', 'turn');
  const [answer, setAnswer] = useState<string>(() => readSession(RESULT_KEY, ''));
  const [taskId, setTaskId] = useState<string | number | null>(() => readSession(TASK_KEY, null));
  const [conversations, setConversations] = useState<Conversation[]>(() => readSession(CONVERSATIONS_KEY, []));
  const [active, setActive] = useState<number>(() => readSession(ACTIVE_KEY, -1));
  const [raw, setRaw] = useState(false);
  const [batch, setBatch] = useState(false);
  const [checked, setChecked] = useState<number[]>([]);
  const [renaming, setRenaming] = useState<number | null>(null);
  const [templates, setTemplates] = useState<FeatureTemplate[]>([FALLBACK_TEMPLATE]);
  const [templateId, setTemplateId] = useState<string>(() => localStorage.getItem(TEMPLATE_ID_KEY) ?? '');
  const [managing, setManaging] = useState(false);
  const [lastCost, setLastCost] = useState<number | null>(null);
  const [dragging, setDragging] = useState(false);
  const pickerRef = useRef<HTMLInputElement>(null);
  const pendingPrompt = useRef('');
  const finished = useRef(new Set<string>());

  useEffect(() => sessionStorage.removeItem('pm_image-analysis_imageBlobId'), []);

  // language model: the stored pick, else the model configured for image_analysis, else the first
  const models = useMemo(() => {
    const vision = analysisModelOptions();
    return vision.length ? vision : getModelOptionsByType('language');
  }, [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (model && models.some((m) => m.value === model)) return;
    if (models.some((m) => m.value === storeModel)) return setModel(storeModel);
    const cfg = (taskTypeConfigs ?? []).find((t) => t.task_id === FUNCTION_KEY);
    const configured = String(cfg?.llm_model_id ?? '');
    setModel(models.some((m) => m.value === configured) ? configured : models[0]?.value ?? '');
  }, [models, model, storeModel, taskTypeConfigs]);
  // Price the turn the click sends: with a picture an image analysis, without one a text generation.
  const turn = useMemo(() => chatSubmission({ prompt: '计价', model, outputLanguage, template: null, imageUrl: image || undefined }), [model, outputLanguage, image]);
  const cost = useSubmissionCost(typeof turn === 'string' ? null : turn);

  // templates
  const loadTemplates = useCallback(async () => {
    const list = await listFeatureTemplates(FEATURE_KEY, FUNCTION_KEY).catch(() => [] as FeatureTemplate[]);
    const all = list.length ? list : [FALLBACK_TEMPLATE];
    setTemplates(all);
    setTemplateId((cur) => {
      const keep = all.some((t) => t.id === cur) ? cur : (all.find((t) => t.isDefault) ?? all[0]).id;
      localStorage.setItem(TEMPLATE_ID_KEY, keep);
      return keep;
    });
  }, []);
  useEffect(() => void loadTemplates(), [loadTemplates]);
  const template = templates.find((t) => t.id === templateId) ?? null;

  // ---------------------------------------------------------------- image intake
  const takeFile = async (f: File) => {
    if (f.size > 20 * 1024 * 1024) return toast('error', '图片不能超过20MB');
    const use = await shrinkImageFile(f);
    setFile(use);
    const objectUrl = URL.createObjectURL(use);
    setImage(objectUrl);
    let persistable = await normalizeToPersistableUrl(objectUrl, use, rootPath, 'image-analysis');
    if (!keptAddress(persistable)) persistable = await fileToPngDataUrl(use, 2048);
    setImage(persistable);
    writeSession(IMAGE_KEY, keptAddress(persistable) || null);
  };
  const fromGallery = async (url: string) => {
    try {
      if (url.startsWith('blob:')) {
        const blob = await (await fetch(url)).blob();
        await takeFile(new File([blob], 'gallery-image.png', { type: blob.type || 'image/png' }));
      } else {
        setFile(null);
        setImage(url);
        writeSession(IMAGE_KEY, /^(https?:|data:|asset:|app:)/.test(url) ? url : null);
      }
      toast('success', '已设置分析图片');
    } catch {
      toast('error', '图片读取失败，请重新选择');
    }
  };
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      const item = Array.from(e.clipboardData?.items ?? []).find((i) => i.type.startsWith('image/'));
      const f = item?.getAsFile();
      if (f) void takeFile(f);
    };
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }); // eslint-disable-line react-hooks/exhaustive-deps

  // ---------------------------------------------------------------- conversations and report
  const saveReport = useCallback(
    async (list: Conversation[]) => {
      if (!rootPath) return;
      try {
        await ProjectFolderService.saveFile(rootPath, REPORT_CATEGORY, reportFileName(), new TextEncoder().encode(reportText(list)), { neverOverwrite: true });
      } catch (e) {
        console.warn('[image-analysis] 保存分析报告失败:', e);
      }
    },
    [rootPath],
  );
  const setList = (list: Conversation[], activeIndex: number) => {
    setConversations(list);
    setActive(activeIndex);
    writeSession(CONVERSATIONS_KEY, list);
    writeSession(ACTIVE_KEY, activeIndex);
  };

  // the running task: its store record finishes the flow, also after a navigation
  useEffect(() => {
    if (taskId === null) return;
    const look = () => {
      const task = useStore.getState().runningTasks.find((t) => String(t.id) === String(taskId));
      if (!task) return;
      if (task.status === 'queued' || task.status === 'running') return setLoading(true);
      // The store may change again (the poller records the saved report) before this effect is
      // torn down: a finished task is taken once.
      if (finished.current.has(String(task.id))) return;
      finished.current.add(String(task.id));
      setTaskId(null);
      writeSession(TASK_KEY, null);
      setLoading(false);
      if (task.status === 'failed') return toast('error', task.errorMessage || '分析失败');
      if (task.status !== 'success') return;
      const text = task.resultData?.analysis ?? '';
      if (!text) return console.warn('[image-analysis] 任务成功但没有分析文本', task.id);
      setAnswer(text);
      writeSession(RESULT_KEY, text);
      // the header shows the balance the analysis left
      void refreshAccount();
      setConversations((cur) => {
        const list = [...cur, { prompt: conversationPrompt(pendingPrompt.current || task.prompt || ''), response: text }];
        writeSession(CONVERSATIONS_KEY, list);
        writeSession(ACTIVE_KEY, list.length - 1);
        setActive(list.length - 1);
        void saveReport(list);
        return list;
      });
    };
    look();
    return useStore.subscribe((s, prev) => {
      if (s.runningTasks !== prev.runningTasks) look();
    });
  }, [taskId, saveReport]);

  const imageData = async (): Promise<{ imageBase64?: string; imageUrl?: string } | null> => {
    if (file) {
      try {
        return { imageBase64: await blobToDataUrl(file) };
      } catch {
        toast('warning', '图片处理失败，将以纯文本模式分析');
        return {};
      }
    }
    if (!image) return {};
    if (image.startsWith('data:')) return { imageBase64: image };
    if (image.startsWith('blob:') || /^(asset|app):/.test(image) || image.includes('127.0.0.1')) {
      try {
        const blob = await (await fetch(image)).blob();
        return { imageBase64: await dataUrlToPngDataUrl(await blobToDataUrl(blob), 2048) };
      } catch {
        toast('error', '图片已失效，请重新添加');
        return null;
      }
    }
    return { imageUrl: image };
  };

  // One turn per click: the picture is read before the submission, and a second click then would pay again.
  const onSubmit = (text = prompt) => turnRun.run(() => submitTurn(text));
  const submitTurn = async (text: string) => {
    if (text.length > MAX_PROMPT) return toast('error', '提示词不能超过1500个文字');
    const chosen = model || models[0]?.value;
    if (!chosen) return toast('error', '没有可用的语言模型，请先在系统管理-模型配置中添加语言模型');
    const img = await imageData();
    if (img === null) return;
    const sub = chatSubmission({ prompt: text, model: chosen, outputLanguage, template, ...img });
    if (typeof sub === 'string') return toast('error', sub);
    setLoading(true);
    setAnswer('');
    try {
      const { taskId: id, pointsConsumed } = await submitTask(sub);
      pendingPrompt.current = conversationPrompt(text);
      if (pointsConsumed > 0) setLastCost(pointsConsumed);
      setTaskId(id);
      writeSession(TASK_KEY, id);
    } catch (e) {
      setLoading(false);
      toast('error', failureText(e, '分析失败'));
    }
  };

  const deleteEntries = (indices: number[]) => {
    const list = conversations.filter((_, i) => !indices.includes(i));
    const next = activeAfterDelete(active, indices);
    setList(list, next);
    if (next < 0) setAnswer('');
    void saveReport(list);
  };

  const shown = active >= 0 && conversations[active] ? conversations[active].response : answer;
  const report = splitReport(shown);

  // ---------------------------------------------------------------- render
  return (
    <div style={{ padding: 16 }} data-testid="image-analysis-page">
      <Row gutter={16}>
        <Col span={9}>
          <Card size="small" title=" 图片（可选）—— 支持拖拽/粘贴" extra={image && <a onClick={() => (setImage(''), setFile(null), writeSession(IMAGE_KEY, null))}>移除</a>}>
            <div
              data-testid="analysis-drop"
              onClick={() => pickerRef.current?.click()}
              onDragOver={(e) => {
                e.preventDefault();
                setDragging(true);
              }}
              onDragLeave={() => setDragging(false)}
              onDrop={(e) => {
                e.preventDefault();
                setDragging(false);
                const f = e.dataTransfer.files[0];
                if (f && f.type.startsWith('image/')) void takeFile(f);
                else toast('warning', '请拖入图片文件');
              }}
              style={{ border: '1px dashed #d9d9d9', borderRadius: 8, minHeight: 160, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', flexDirection: 'column' }}
            >
              {image ? <img src={image} alt="" style={{ maxWidth: '100%', maxHeight: 240 }} /> : dragging ? '释放以加载图片' : (
                <>
                  <span>点击上传图片</span>
                  <span style={{ color: '#999', fontSize: 12 }}>或从文件管理器拖入</span>
                  <span style={{ color: '#999', fontSize: 12 }}>或 Ctrl+V 粘贴</span>
                </>
              )}
            </div>
            <input ref={pickerRef} type="file" accept="image/*" style={{ display: 'none' }} onChange={(e) => {
              const f = e.target.files?.[0];
              e.target.value = '';
              if (f) void takeFile(f);
            }} />
          </Card>
          <Card size="small" title=" 提示词" style={{ marginTop: 12 }}>
            <Space direction="vertical" style={{ width: '100%' }}>
              <Select allowClear placeholder="选择语言模型" value={model || undefined} options={models} onChange={(v) => setModel(v ?? '')} style={{ width: '100%' }} />
              <Space.Compact style={{ width: '100%' }}>
                <Select
                  style={{ flex: 1 }}
                  placeholder="选择分析模板"
                  disabled={!image}
                  value={templateId || undefined}
                  onChange={(v) => {
                    setTemplateId(v);
                    localStorage.setItem(TEMPLATE_ID_KEY, v);
                  }}
                  options={templates.map((t) => ({ value: t.id, label: <span>{t.name} <Tag>{t.source === 'system' ? '系统' : '自定义'}</Tag></span> }))}
                />
                <Tooltip title={template?.isDefault ? '当前已是默认模板' : '设为默认模板'}>
                  <Button
                    icon={template?.isDefault ? <StarFilled /> : <StarOutlined />}
                    onClick={() => {
                      if (!template) return;
                      setDefaultFeatureTemplate(FEATURE_KEY, template.id);
                      toast('success', '已设为默认模板');
                      void loadTemplates();
                    }}
                  />
                </Tooltip>
                <Button onClick={() => setManaging(true)}>管理</Button>
              </Space.Compact>
              <Input.TextArea
                data-testid="analysis-prompt"
                rows={6}
                maxLength={MAX_PROMPT}
                value={prompt}
                onChange={(e) => setPrompt(e.target.value.slice(0, MAX_PROMPT))}
                placeholder={image ? '输入自定义分析指令（留空使用默认8维度分析）' : '输入你想聊的内容...'}
              />
              <div style={{ fontSize: 12, color: '#888', display: 'flex', justifyContent: 'space-between' }}>
                <span>
                  {image ? '有图：专业电商视觉分析' : '无图：普通对话模式'}
                  {lastCost !== null && `  上次消耗：${lastCost} 珀币`}
                </span>
                <span>{prompt.length}/1500</span>
              </div>
            </Space>
          </Card>
          <Card size="small" title="历史记录" style={{ marginTop: 12 }}>
            <List
              size="small"
              dataSource={conversations}
              locale={{ emptyText: '暂无记录' }}
              renderItem={(c) => (
                <List.Item style={{ cursor: 'pointer' }} onClick={() => setPrompt(c.prompt.replace(/\.\.\.$/, ''))}>
                  <Typography.Text ellipsis>{c.prompt}</Typography.Text>
                </List.Item>
              )}
            />
          </Card>
          <ActionArea style={{ marginTop: 12, padding: '10px 12px 8px' }}>
            <Button type="primary" block loading={loading || turnRun.busy} onClick={() => void onSubmit()} data-testid="analysis-submit">
              {loading ? '分析中...' : priceLabel('分析对话', cost.total)}
            </Button>
          </ActionArea>
        </Col>
        <Col span={15} style={PINNED_PANE}>
          <Card
            size="small"
            title=" 对话记录"
            extra={
              batch ? (
                <Space>
                  <Button size="small" danger onClick={() => {
                    if (checked.length === 0) return toast('warning', '请先勾选要删除的对话');
                    deleteEntries(checked);
                    toast('success', `已删除 ${checked.length} 条对话`);
                    setChecked([]);
                    setBatch(false);
                  }}>删除</Button>
                  <Button size="small" onClick={() => (setBatch(false), setChecked([]))}>取消</Button>
                </Space>
              ) : (
                <Button size="small" onClick={() => setBatch(true)}>批量</Button>
              )
            }
          >
            <List
              size="small"
              dataSource={conversations}
              locale={{ emptyText: '暂无对话' }}
              renderItem={(c, i) => (
                <List.Item
                  data-testid="conversation-entry"
                  style={{ background: i === active ? '#e6f4ff' : undefined, cursor: 'pointer' }}
                  onClick={() => !batch && (setActive(i), writeSession(ACTIVE_KEY, i))}
                  actions={batch ? [] : [
                    <a key="r" onClick={(e) => (e.stopPropagation(), setRenaming(i))}>重命名</a>,
                    <DeleteOutlined key="d" onClick={(e) => (e.stopPropagation(), deleteEntries([i]))} />,
                  ]}
                >
                  {batch && <Checkbox checked={checked.includes(i)} onChange={(e) => setChecked((cur) => (e.target.checked ? [...cur, i] : cur.filter((x) => x !== i)))} />}
                  {renaming === i ? (
                    <Input size="small" defaultValue={c.prompt} autoFocus onBlur={(e) => {
                      const name = e.target.value.trim();
                      setRenaming(null);
                      if (name) setList(conversations.map((x, j) => (j === i ? { ...x, prompt: name } : x)), active);
                    }} />
                  ) : (
                    <Typography.Text ellipsis style={{ maxWidth: 520 }}>{c.prompt}</Typography.Text>
                  )}
                </List.Item>
              )}
            />
          </Card>
          <Card
            size="small"
            title=" 分析报告"
            style={{ marginTop: 12 }}
            extra={
              <Space>
                <Button size="small" onClick={() => (image || prompt.trim() ? void onSubmit() : toast('warning', '请先上传图片或输入提示词'))}>重新分析</Button>
                <Button size="small" onClick={() => setRaw((r) => !r)}>{raw ? '结构化视图' : '原始 Markdown'}</Button>
                <Button size="small" icon={<CopyOutlined />} onClick={() => void navigator.clipboard?.writeText(shown).then(() => toast('success', '已复制'))}>复制</Button>
              </Space>
            }
          >
            <div data-testid="analysis-report">
              {loading ? (
                <Spin tip="正在分析..."><div style={{ height: 80 }} /></Spin>
              ) : !shown ? (
                <Empty description={image ? '选择图片后点击「分析对话」开始分析' : '输入提示词后点击「分析对话」开始聊天'} />
              ) : raw || report.sections.length === 0 ? (
                <MarkdownText text={shown} />
              ) : (
                <>
                  {report.intro && <MarkdownText text={report.intro} />}
                  <Collapse defaultActiveKey={report.sections.map((_, i) => String(i))} items={report.sections.map((s, i) => ({ key: String(i), label: s.title, children: <MarkdownText text={s.content} /> }))} />
                </>
              )}
            </div>
          </Card>
        </Col>
      </Row>
      {rootPath && (
        <div style={{ marginTop: 16 }}>
          <GalleryBrowser rootPath={rootPath} activeTab="gallery" currentFunctionDir="image-analysis" height="45vh" onSendToReference={(url: string) => void fromGallery(url)} />
        </div>
      )}
      <TemplateManager
        open={managing}
        onClose={() => setManaging(false)}
        templates={templates}
        prompt={prompt}
        onAdded={(t) => {
          setTemplateId(t.id);
          localStorage.setItem(TEMPLATE_ID_KEY, t.id);
        }}
        onChanged={() => void loadTemplates()}
      />
    </div>
  );
}

export default ImageAnalysis;
