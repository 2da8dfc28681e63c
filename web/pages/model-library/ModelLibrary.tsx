// 模特系统: original commercial models from attribute tables, for later use on other pages.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Empty, Input, Select, Space, Spin, Tag, Tooltip } from 'antd';
import { CardMenu } from '../../kits/generation/CardMenu';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { pageWriteAllowed, resetPage, usePageMemory, type FieldPair } from '../../shell/pageMemory';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptList, outlivesPage } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import { getLocalFileUrl } from '../../services/files/displayUrl';
import { isDesktopShell } from '../../services/hostKit';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { refusalNotice } from '../../services/tasks/submitAll';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { markShownByPage } from '../../services/tasks/pageTasks';
import { onResultSaved, settledSave, UnsavedMark, type ResultSave } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { MODEL_ATTRIBUTE_TABLES, type AttributeTable } from '../../presets/modelAttributes';
import { countRuns, runCountsText } from '../../kits/generation/ActionArea';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { ImageGrid } from '../../kits/generation/ImageGrid';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { useModelSizeOptions } from '../../kits/generation/ModelSizeOptions';
import { usePageModelChoice } from '../../kits/generation/pageModelChoice';
import { resultItemMenu } from '../../kits/generation/resultItemMenu';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import { RegeneratePromptModal, ResultPreviewModal } from '../../kits/generation/resultModals';
import styles from '../../kits/generation/ModelLibrary.module.css';
import { DEFAULT_MODEL_SETTINGS, MAX_MODEL_PICTURES, MAX_MODEL_REFERENCES, RECOMMENDED_FIELDS, applyRecommendation, type ModelSettings } from './modelPrompt';
import {
  MODEL_DIR,
  MODEL_PAGE,
  generateRefusal,
  modelMetadata,
  modelResultImage,
  modelResultShown,
  pictureCount,
  planItems,
  submitModelItem,
  type ModelItem,
} from './generation';
import { MODEL_HELP } from './help';
import { failureText } from '../../kits/generation/sets/failureText';
import { priceLabel } from '../../kits/generation/priceLabel';

// Stored by the staged files' paths: an object address dies with the page.
const REFERENCES_KEY = 'pm_model-system:referenceImages';
const readReferences = (): string[] => {
  try {
    const v = JSON.parse(sessionStorage.getItem(REFERENCES_KEY) || '[]');
    return Array.isArray(v) ? v.filter(outlivesPage).slice(0, MAX_MODEL_REFERENCES) : [];
  } catch {
    return [];
  }
};

const fresh = (): ModelSettings => ({ ...DEFAULT_MODEL_SETTINGS, selectedAges: [...DEFAULT_MODEL_SETTINGS.selectedAges], faceFeatures: ['oval'], temperaments: ['friendly'], identities: ['fashion'], recommendationTouched: {} });

type Choice = [AttributeTable, string, (keyof ModelSettings)?];
const BLOCKS: Array<[string, Choice[]]> = [
  ['基础', [['gender', '性别'], ['market', '市场']]],
  ['拍摄', [['pose', '姿势'], ['shot', '景别'], ['angle', '角度'], ['lens', '焦段'], ['depth', '景深'], ['photographyStyle', '摄影'], ['lighting', '灯光'], ['commercialStyle', '风格']]],
  ['外貌', [['region', '地区'], ['skin', '肤色'], ['body', '身材'], ['hairLength', '发长'], ['hairStyle', '发型']]],
  ['气质', [['faceFeatures', '面部特征'], ['temperaments', '气质'], ['identities', '身份'], ['expression', '表情']]],
];
const MULTI = new Set<AttributeTable>(['faceFeatures', 'temperaments', 'identities']);

export function ModelLibrary() {
  const rootPath = useStore((st) => st.currentProject?.rootPath ?? '');
  const items = useStore((st) => st.modelSystemState.tasks as ModelItem[]);
  const setItems = useStore((st) => st.setModelSystemTasks);
  const [s, setS] = useState<ModelSettings>(fresh);
  const [references, setReferencesState] = useState<string[]>(readReferences);
  useShownListAgain(references, rootPath, setReferencesState);
  const [display, setDisplay] = useState<Record<string, string>>({});
  const [preview, setPreview] = useState<ModelItem | null>(null);
  const [editing, setEditing] = useState<ModelItem | null>(null);
  const [editText, setEditText] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const generateRun = useOneRun(MODEL_PAGE, 'generate');
  const regenerateRun = useOneRun(MODEL_PAGE, 'regenerate');

  const memory = useMemo(() => {
    const fields: Record<string, FieldPair> = {};
    for (const k of Object.keys(DEFAULT_MODEL_SETTINGS) as Array<keyof ModelSettings>) fields[k] = [s[k], (v: unknown) => setS((cur) => ({ ...cur, [k]: v }))];
    return fields;
  }, [s]);
  usePageMemory(MODEL_PAGE, memory);

  const setReferences = (list: string[]) => {
    const next = list.slice(0, MAX_MODEL_REFERENCES);
    setReferencesState(next);
    if (!pageWriteAllowed(REFERENCES_KEY)) return;
    try {
      sessionStorage.setItem(REFERENCES_KEY, JSON.stringify(keptList(next)));
    } catch (e) {
      console.warn('[模特系统] 参考图写入会话存储失败:', e);
    }
  };

  const { drawingModels, drawingModel, setDrawingModel } = usePageModelChoice('all');
  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const resolution = sizes.forcedResolution ?? s.size;
  const dims = resolveDrawingSize(drawingModel, { ratio: s.aspectRatio, resolution });
  const count = pictureCount(s);
  // Each picture is one task of its own: a regeneration charges one of them.
  const onePicture = useMemo(
    () => ({ taskType: 'model_library', model: drawingModel || undefined, width: dims.width, height: dims.height, count: 1, sizeValue: { ratio: s.aspectRatio, resolution } }),
    [drawingModel, dims.width, dims.height, s.aspectRatio, resolution],
  );
  const cost = useSubmissionCost(useMemo(() => Array.from({ length: Math.max(1, Math.min(count, MAX_MODEL_PICTURES)) }, () => onePicture), [count, onePicture]));
  const regenerateCost = useSubmissionCost(onePicture);

  const patchItem = useCallback((id: string, p: Partial<ModelItem>) => setItems((list: ModelItem[]) => list.map((x) => (x.id === id ? { ...x, ...p } : x))), [setItems]);

  // ------------------------------------------------------------ attributes
  const choose = (table: AttributeTable, value: string | string[]) =>
    setS((cur) => {
      const next = { ...cur, [table]: value } as ModelSettings;
      if ((RECOMMENDED_FIELDS as readonly string[]).includes(table)) next.recommendationTouched = { ...cur.recommendationTouched, [table]: true };
      return table === 'gender' || table === 'market' ? applyRecommendation(next) : next;
    });
  const resetRecommendation = () => {
    setS((cur) => applyRecommendation(cur, true));
    toast('success', '已重置推荐参数');
  };
  const toggleAge = (age: string) =>
    setS((cur) => ({ ...cur, selectedAges: cur.selectedAges.includes(age) ? cur.selectedAges.filter((a) => a !== age) : [...cur.selectedAges, age] }));

  // ------------------------------------------------------------ references
  const takeFiles = async (files: File[], at?: number) => {
    const next = [...references];
    for (const file of files) {
      if (!file.type.startsWith('image/')) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (at === undefined && next.length >= MAX_MODEL_REFERENCES) {
        toast('warning', '最多 3 张参考图');
        break;
      }
      const r = await uploadReferenceImage(file, 'style');
      if (!r.success) {
        toast('error', r.error || '参考图上传失败');
        continue;
      }
      const url = await normalizeToPersistableUrl(r.image.url, file, rootPath, MODEL_PAGE);
      if (at !== undefined) next[at] = url;
      else next.push(url);
    }
    setReferences(next);
  };

  // ------------------------------------------------------------ results
  const { bind } = useGlobalTaskSync();
  const settingsRef = useRef(s);
  settingsRef.current = s;
  // The result saver saves each picture; a card shows what it saved, or why not yet.
  const onSuccess = useRef<(item: ModelItem, task: RunningTask) => Promise<void>>(async () => {});
  onSuccess.current = async (item, task) => {
    const now = (useStore.getState().modelSystemState.tasks as ModelItem[]).find((x) => x.id === item.id);
    if (!now || (now.status === 'success' && now.localPath)) return;
    const image = modelResultImage(task);
    if (!image) {
      patchItem(item.id, { status: 'failed', error: '任务成功但未返回图片' });
      return markShownByPage(task.id);
    }
    const save: ResultSave = task.savePlan ? await settledSave(task.id) : { state: 'pending', paths: [], reason: '未记录保存方式' };
    const saved = save.state === 'saved' ? save.paths[0] ?? '' : '';
    // Shown from the result itself until the desktop's file address of the saved file replaces it.
    void modelResultShown(image).then((shown) => setDisplay((m) => ({ ...m, [item.id]: m[item.id] || shown })));
    if (!saved) {
      toast('warning', save.reason === '未选择店铺' ? '已生成，但未选择店铺目录，未自动保存到图库' : '已生成，但自动保存失败：' + (save.reason || '未知错误'));
    }
    patchItem(item.id, {
      status: 'success',
      imageUrl: image.startsWith('data:') ? undefined : image,
      localPath: saved || undefined,
      savedAt: saved ? new Date().toISOString() : undefined,
      error: saved ? undefined : `未保存：${save.reason || '等待保存'}`,
    });
    markShownByPage(task.id);
  };
  useFollowPendingRows(items, bind, {
    taskType: 'model_library',
    taskNo: (item) => `MODEL-${item.taskId}`,
    onSuccess: (item, t) => void onSuccess.current(item, t),
    onFail: (item, t) => {
      patchItem(item.id, { status: 'failed', error: t.errorMessage || '生成失败' });
      markShownByPage(t.id);
    },
  });
  // A picture whose save was pending shows its file once a retry has written it.
  useEffect(
    () =>
      onResultSaved((task) => {
        const item = (useStore.getState().modelSystemState.tasks as ModelItem[]).find((x) => String(x.taskId) === String(task.id) && !x.localPath);
        const path = task.save?.paths.find((p) => !!p);
        if (item && path) patchItem(item.id, { localPath: path, savedAt: new Date().toISOString(), error: undefined });
      }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  // a saved file shows through the local file server on the desktop
  useEffect(() => {
    if (!isDesktopShell()) return;
    for (const item of items) {
      if (!item.localPath || display[item.id]?.startsWith('http://127.0.0.1')) continue;
      void getLocalFileUrl(item.localPath).then((u) => setDisplay((m) => ({ ...m, [item.id]: u })), () => undefined);
    }
  }, [items, display]);
  const urlOf = (item: ModelItem) => display[item.id] || item.imageUrl || '';

  const metadataOf = (item: ModelItem) => modelMetadata(item, settingsRef.current, String(getCanonicalModelName(drawingModel) ?? drawingModel), references.length, resolution);
  /** The service's refusal ("" when accepted); the card shows it, and a lone submit toasts it too. */
  const submitItem = async (item: ModelItem, stillShown: () => boolean, alone: boolean): Promise<string> => {
    try {
      const id = await submitModelItem(item.prompt, settingsRef.current, { modelId: drawingModel, resolution }, references, metadataOf(item));
      if (!stillShown()) return '';
      patchItem(item.id, { taskId: id, status: 'running' });
      return '';
    } catch (e) {
      const msg = failureText(e, '提交失败');
      patchItem(item.id, { status: 'failed', error: msg });
      if (alone) toast('error', msg);
      return msg;
    }
  };

  const onGenerate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    const refusal = generateRefusal(s, drawingModel, references.length);
    if (refusal) return toast('error', refusal);
    const stillShown = sameRound(MODEL_PAGE);
    const next = planItems(s, references.length);
    setItems(next);
    const refusals = (await Promise.all(next.map((item) => submitItem(item, stillShown, false)))).filter(Boolean);
    if (refusals.length) toast('error', refusalNotice(refusals.length, next.length, refusals[0]));
    const accepted = next.length - refusals.length;
    if (accepted > 0) toast('success', `已提交 ${accepted} 个任务，结果生成后自动显示`);
  };

  const regenerate = (item: ModelItem, prompt = item.prompt) => regenerateRun.run(() => regenerateNow(item, prompt), item.id);
  const regenerateNow = async (item: ModelItem, prompt: string) => {
    const cleared = { ...item, prompt, status: 'queued' as const, imageUrl: undefined, localPath: undefined, savedAt: undefined, error: undefined, taskId: undefined };
    patchItem(item.id, cleared);
    setDisplay((m) => ({ ...m, [item.id]: '' }));
    await submitItem(cleared, sameRound(MODEL_PAGE), true);
  };

  const reset = () => {
    startOver(MODEL_PAGE);
    setS(fresh());
    setReferencesState([]);
    useStore.getState().clearModelSystemTasks();
    setDisplay({});
    resetPage({ pageKeys: [MODEL_PAGE], sessionKeys: [REFERENCES_KEY] });
  };

  // ------------------------------------------------------------ view
  const select = ([table, label]: Choice) => (
    <div className={styles.paramItem} key={table}>
      <span>{label}</span>
      <Select
        size="small"
        mode={MULTI.has(table) ? 'multiple' : undefined}
        value={s[table as keyof ModelSettings] as string | string[]}
        options={MODEL_ATTRIBUTE_TABLES[table].map((x) => ({ label: x.label, value: x.key }))}
        onChange={(v) => choose(table, v)}
        data-testid={'model-' + table}
      />
    </div>
  );

  const operation = (
    <div className={styles.operationContent} data-testid="model-library-panel">
      <div className={styles.section}>
        <div className={styles.sectionTitle}>
          人物参考图(可选)（{references.length}/{MAX_MODEL_REFERENCES}）
          <span style={{ fontWeight: 400, color: '#888', marginLeft: 6, fontSize: 12 }}>{s.referenceMode === 'identity' ? '第一张作为主垫图，保持上传模特形象' : '提取气质/发型/拍摄语言，不复刻身份'}</span>
        </div>
        <div className={styles.paramItem} style={{ marginBottom: 6 }}>
          <span>模式</span>
          <Select size="small" value={s.referenceMode} options={MODEL_ATTRIBUTE_TABLES.referenceMode.map((x) => ({ label: x.label, value: x.key }))} onChange={(v) => setS((cur) => ({ ...cur, referenceMode: v }))} />
        </div>
        <ImageGrid testId="model-references" images={references} max={MAX_MODEL_REFERENCES} columns={MAX_MODEL_REFERENCES} emptyAddColumn={2} onChange={setReferences} onFiles={(f, at) => void takeFiles(f, at)} addText="点击或拖拽上传" limitText={() => '最多 3 张参考图'} previewTitle="预览" />
      </div>
      {BLOCKS.map(([title, choices]) => (
        <div className={styles.section} key={title}>
          <div className={styles.sectionTitle}>
            {title}
            {title === '基础' && (
              <Button type="link" size="small" onClick={resetRecommendation}>
                重置
              </Button>
            )}
          </div>
          <div className={styles.paramGrid}>{choices.map(select)}</div>
        </div>
      ))}
      <div className={styles.section}>
        <div className={styles.sectionTitle}>
          年龄段
          <Button type="link" size="small" onClick={() => setS((cur) => ({ ...cur, selectedAges: MODEL_ATTRIBUTE_TABLES.age.map((a) => a.key) }))}>
            全选
          </Button>
          <Button type="link" size="small" onClick={() => setS((cur) => ({ ...cur, selectedAges: [] }))}>
            清空
          </Button>
        </div>
        <div data-testid="model-ages">
          {MODEL_ATTRIBUTE_TABLES.age.map((a) => (
            <Tag.CheckableTag key={a.key} checked={s.selectedAges.includes(a.key)} onChange={() => toggleAge(a.key)}>
              {a.label}
            </Tag.CheckableTag>
          ))}
        </div>
        <Space style={{ marginTop: 6 }}>
          <span>每段</span>
          <Select size="small" value={s.perAgeCount} options={[1, 2, 3, 4].map((n) => ({ label: `${n}张`, value: n }))} onChange={(v) => setS((cur) => ({ ...cur, perAgeCount: v }))} data-testid="model-per-age" />
          <Tag color={count > MAX_MODEL_PICTURES ? 'red' : undefined} data-testid="model-count">
            {count}张
          </Tag>
        </Space>
      </div>
      <div className={styles.section}>
        <Input.TextArea rows={4} placeholder="额外提示词" value={s.extraPrompt} onChange={(e) => setS((cur) => ({ ...cur, extraPrompt: e.target.value }))} />
      </div>
      <div className={styles.section}>
        <div className={styles.paramGrid}>
          <div className={styles.paramItem}>
            <span>绘图</span>
            <Select size="small" value={drawingModel || undefined} options={drawingModels} onChange={setDrawingModel} />
          </div>
          <div className={styles.paramItem}>
            <span>比例</span>
            <Select size="small" value={s.aspectRatio} options={sizes.ratioOptions} onChange={(v) => setS((cur) => ({ ...cur, aspectRatio: v }))} />
          </div>
          <div className={styles.paramItem}>
            <span>尺寸</span>
            <Select size="small" value={resolution} options={sizes.resolutionOptions} onChange={(v) => setS((cur) => ({ ...cur, size: v }))} />
          </div>
        </div>
      </div>
    </div>
  );
  const mainButton = (
    <Button type="primary" block loading={generateRun.busy} onClick={() => void onGenerate()} data-testid="model-generate">
      {priceLabel('生成模特', cost)}
    </Button>
  );

  const results = (
    <div data-testid="model-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {items.length === 0 ? (
        <Empty description="选择参数后点击生成，结果会逐张显示在这里" />
      ) : (
        <div className={styles.resultGrid}>
          {items.map((item) => {
            const url = urlOf(item);
            const name = item.localPath ? item.localPath.split(/[\\/]/).pop()! : `${item.ageLabel || 'model'}-${item.id}.png`;
            const menu = resultItemMenu(
              { path: item.localPath || `gallery/${MODEL_DIR}/${name}`, name, url: url.startsWith('blob:') ? '' : url, category: MODEL_DIR },
              {
                rootPath,
                onView: () => setPreview(item),
                onEditPrompt: () => {
                  setEditing(item);
                  setEditText(item.prompt);
                },
                onRemove: () => setItems((list: ModelItem[]) => list.filter((x) => x.id !== item.id)),
              },
            );
            return (
              <CardMenu key={item.id} menu={{ items: menu }}>
                <div className={styles.resultCard} data-testid="model-card" data-status={item.status} style={{ display: 'flex', flexDirection: 'column' }}>
                  <div style={{ fontSize: 12, padding: '2px 4px' }}>{item.ageLabel}</div>
                  <div style={{ aspectRatio: s.aspectRatio.replace(':', ' / '), background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
                    {item.status === 'success' && url ? (
                      <img className={styles.resultImage} src={url} alt={item.ageLabel} onClick={() => setPreview(item)} onDoubleClick={() => setPreview(item)} data-testid="model-card-image" />
                    ) : item.status === 'failed' ? (
                      <span style={{ color: '#ff4d4f', fontSize: 12, padding: 6 }}>{item.error || '生成失败'}</span>
                    ) : (
                      <Spin tip={item.status === 'queued' ? '排队中' : '生成中'}>
                        <div style={{ width: 80, height: 80 }} />
                      </Spin>
                    )}
                  </div>
                  {item.status === 'success' && !item.localPath && <UnsavedMark text={item.error || '未保存'} testId="model-unsaved" />}
                  <Space size={2} style={{ padding: 2 }}>
                    <Button size="small" onClick={() => void regenerate(item)}>{priceLabel('重生成', regenerateCost)}</Button>
                    <Button size="small" onClick={() => { setEditing(item); setEditText(item.prompt); }}>编辑</Button>
                    <Button size="small" onClick={() => void navigator.clipboard?.writeText(item.prompt).then(() => toast('success', '已复制提示词'))}>复制</Button>
                  </Space>
                </div>
              </CardMenu>
            );
          })}
        </div>
      )}
    </div>
  );

  return (
    <>
      <EcommerceLayout
        title="模特系统"
        titleExtra={
          <Space>
            <Tooltip title="刷新页面">
              <Button size="small" icon={<ReloadOutlined />} onClick={reset} data-testid="model-reset" />
            </Tooltip>
            <Tooltip title="查看帮助">
              <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
            </Tooltip>
          </Space>
        }
        hideMaterialsSection
        actionArea={mainButton}
        actionStatus={runCountsText(countRuns(items))}
        operationPanel={operation}
        previewPanel={results}
        rootPath={rootPath}
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={MODEL_DIR}
              height={640}
              onSendToReference={(url: string) => {
                if (references.length >= MAX_MODEL_REFERENCES) return toast('warning', '最多 3 张参考图');
                setReferences([...references, url]);
                toast('success', '已添加到参考图');
              }}
              onEditImage={(url: string, absolutePath?: string) => {
                setItems((list: ModelItem[]) => [...list, { id: `imported-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`, ageKey: 'imported', ageLabel: '图库导入', prompt: '', status: 'success', imageUrl: url, localPath: absolutePath }]);
                toast('success', '已添加到生成结果区');
              }}
            />
          ) : undefined
        }
      />
      <ResultPreviewModal open={!!preview} title={preview?.ageLabel || '查看大图'} url={preview ? urlOf(preview) : ''} onClose={() => setPreview(null)} />
      <RegeneratePromptModal
        price={regenerateCost}
        open={!!editing}
        label={editing?.ageLabel ?? ''}
        text={editText}
        onText={setEditText}
        placeholder="编辑当前图提示词，确认后仅重生成这一张"
        onClose={() => setEditing(null)}
        onConfirm={(text) => {
          const item = editing!;
          setEditing(null);
          void regenerate(item, text);
        }}
      />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={MODEL_HELP} width={600} />
    </>
  );
}

export default ModelLibrary;
