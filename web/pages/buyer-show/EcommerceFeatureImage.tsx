// 买家秀: photos that look like real customers' own pictures of a product they bought.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Dropdown, Empty, Input, InputNumber, Select, Space, Spin } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { BUYER_SHOW_KEY, useStore } from '../../shell/store';
import { resetPage, writePageJson, type PageScope } from '../../shell/pageMemory';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptList, outlivesPage } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import { downloadForDisplay } from '../../services/files/downloadFile';
import { runImageAnalysis } from '../../services/analysis/useImageAnalyze';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, drawingModelOptions } from '../../services/models/pageModels';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { submitDrawing, resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { openTaskIds, useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { leavePage, markShownByPage, saveLeftTasks, savePageResultOnce, submittedMetadata, tasksToRebind } from '../../services/tasks/pageTasks';
import { refusalText } from '../../services/tasks/submitTask';
import type { RunningTask } from '../../services/cloud/taskTypes';
import {
  BUYER_CHOICES,
  BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
  DEFAULT_BUYER_SELECTIONS,
  DEFAULT_BUYER_SUPPLEMENT,
  MAX_BUYER_SHOW_COUNT,
  buyerShowAnalysisRequest,
  type BuyerChoiceGroup,
} from '../../presets/buyerShow';
import { countRuns, runCountsText } from '../generation/ActionArea';
import { EcommerceLayout } from '../generation/EcommerceLayout';
import { GalleryBrowser } from '../generation/gallerySlot';
import { ImageGrid } from '../generation/ImageGrid';
import { HelpDialog } from '../generation/HelpDialog';
import { AdvancedOptionsPanel } from '../generation/AdvancedOptionsPanel';
import { defaultAdvancedOptions } from '../generation/advancedOptions';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import { sameRound, startOver } from '../generation/resetRounds';
import { RegeneratePromptModal, ResultPreviewModal } from '../generation/resultModals';
import styles from '../generation/ModelLibrary.module.css';
import {
  BUYER_DIR,
  BUYER_PAGE,
  MAX_BUYER_IMAGES,
  buyerAnalysisText,
  buyerAssets,
  buyerMetadata,
  buyerNegative,
  buyerPrompts,
  buyerResultImage,
  generateRefusal,
  newCards,
  submitSummary,
  saveBuyerResult,
  saveLeftBuyerTask,
  type BuyerCard,
  type BuyerSettings,
} from './generation';
import { BUYER_HELP } from './help';
import { buyerCardMenu } from './cardMenu';

const PRODUCTS_KEY = 'buyerShow:productImages';
const REFERENCES_KEY = 'buyerShow:referenceImages';
// The lists are stored by the staged files' paths; an object address dies with the page.
const readList = (key: string): string[] => {
  try {
    const v = JSON.parse(sessionStorage.getItem(key) || '[]');
    return Array.isArray(v) ? v.filter(outlivesPage) : [];
  } catch {
    return [];
  }
};
const writeList = (key: string, list: string[]) => writePageJson(key, keptList(list));
/** Everything the page keeps: its images, its memory and its cards. */
const PAGE_SCOPE: PageScope = { pageKeys: [BUYER_PAGE], sessionPrefixes: ['buyerShow:'], localKeys: [BUYER_SHOW_KEY] };

const defaults = (): BuyerSettings => ({
  selections: { ...DEFAULT_BUYER_SELECTIONS },
  count: 2,
  supplement: DEFAULT_BUYER_SUPPLEMENT,
  analysisText: '',
  advanced: defaultAdvancedOptions(),
  ratio: '1:1',
  size: '1K',
});

const GROUP_LABELS: Record<BuyerChoiceGroup, string> = {
  buyerRole: '买家身份',
  age: '年龄',
  gender: '性别',
  region: '地区',
  scene: '场景',
  shooting: '拍摄方式',
  shot: '镜头',
  emotion: '情绪',
  platform: '平台',
  realism: '真实度',
  referenceUse: '参考用途',
};
const SECTIONS: [string, BuyerChoiceGroup[]][] = [
  ['买家', ['buyerRole', 'age', 'gender', 'region']],
  ['拍摄', ['scene', 'shooting', 'shot', 'emotion']],
  ['平台', ['platform', 'realism']],
  ['参考', ['referenceUse']],
];

export function EcommerceFeatureImage() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const cards = useStore((s) => s.buyerShowState.tasks as BuyerCard[]);
  const setCards = useStore((s) => s.setBuyerShowTasks);
  const storeDrawing = useStore((s) => s.selectedDrawingModel);
  const storeLanguage = useStore((s) => s.selectedLanguageModel);
  const [products, setProducts] = useState<string[]>(() => readList(PRODUCTS_KEY));
  const [references, setReferences] = useState<string[]>(() => readList(REFERENCES_KEY));
  useShownListAgain(products, rootPath, setProducts);
  useShownListAgain(references, rootPath, setReferences);
  const [settings, setSettings] = useState<BuyerSettings>(defaults);
  const [analysisDraft, setAnalysisDraft] = useState('');
  const analyseRun = useOneRun(BUYER_PAGE, 'analyse');
  const generateRun = useOneRun(BUYER_PAGE, 'generate');
  const regenerateRun = useOneRun(BUYER_PAGE, 'regenerate');
  const [preview, setPreview] = useState<BuyerCard | null>(null);
  const [editing, setEditing] = useState<BuyerCard | null>(null);
  const [editText, setEditText] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const [display, setDisplay] = useState<Record<string, string>>({});

  const drawingModels = useMemo(() => drawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const [drawingModel, setDrawingModel] = useState('');
  const [languageModel, setLanguageModel] = useState('');
  useEffect(() => {
    if (!drawingModels.some((o) => o.value === drawingModel)) setDrawingModel(chooseDrawingModel('', drawingModels, storeDrawing));
  }, [drawingModels, drawingModel, storeDrawing]);
  useEffect(() => {
    setLanguageModel((cur) => chooseAnalysisModel(cur, languageModels, storeLanguage));
  }, [languageModels, storeLanguage]);

  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const size = sizes.forcedResolution ?? settings.size;
  const dims = resolveDrawingSize(drawingModel, { ratio: settings.ratio, resolution: size });
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]));
  const genCost = useSubmissionCost(
    useMemo(
      () =>
        Array.from({ length: Math.max(1, Math.min(settings.count, MAX_BUYER_SHOW_COUNT)) }, () => ({
          taskType: 'feature_image',
          model: drawingModel || undefined,
          width: dims.width,
          height: dims.height,
          count: 1,
          sizeValue: { ratio: settings.ratio, resolution: size },
        })),
      [settings.count, drawingModel, dims.width, dims.height, settings.ratio, size],
    ),
  );

  const updateProducts = (list: string[]) => {
    setProducts(list);
    writeList(PRODUCTS_KEY, list);
  };
  const updateReferences = (list: string[]) => {
    setReferences(list);
    writeList(REFERENCES_KEY, list);
  };
  const patch = (p: Partial<BuyerSettings>) => setSettings((s) => ({ ...s, ...p }));
  const patchCard = useCallback(
    (id: string, p: Partial<BuyerCard>) => setCards((list: BuyerCard[]) => list.map((c) => (c.id === id ? { ...c, ...p } : c))),
    [setCards],
  );

  const takeFiles = async (kind: 'product' | 'style', files: File[], at?: number) => {
    const list = kind === 'product' ? products : references;
    const next = [...list];
    for (const file of files) {
      if (!file.type.startsWith('image/')) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (at === undefined && next.length >= MAX_BUYER_IMAGES) {
        toast('warning', `最多 ${MAX_BUYER_IMAGES} 张`);
        break;
      }
      const r = await uploadReferenceImage(file, kind);
      if (!r.success) {
        toast('error', r.error || '图片上传失败');
        continue;
      }
      const url = await normalizeToPersistableUrl(r.image.url, file, rootPath, 'buyer-show');
      if (at !== undefined) next[at] = url;
      else next.push(url);
    }
    (kind === 'product' ? updateProducts : updateReferences)(next);
  };

  // ------------------------------------------------------------ analysis
  const analysisTimer = useRef<ReturnType<typeof setTimeout>>();
  const onAnalysisDraft = (v: string) => {
    setAnalysisDraft(v);
    clearTimeout(analysisTimer.current);
    analysisTimer.current = setTimeout(() => patch({ analysisText: v }), 500);
  };
  const onAnalyze = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (looksLikeStructuredAnalysis(settings.analysisText)) toast('warning', '已忽略非用户提示词或长度超1000字的内容');
    const stillShown = sameRound(BUYER_PAGE);
    try {
      const result = await runImageAnalysis({
        images: [...products, ...references],
        model: languageModel,
        prompt: buyerShowAnalysisRequest(products.length, references.length),
        systemPrompt: BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
      });
      if (!stillShown()) return;
      const text = buyerAnalysisText(result);
      setAnalysisDraft(text);
      patch({ analysisText: text });
      toast('success', '商品分析完成');
    } catch (e) {
      toast('error', (e instanceof Error && e.message) || '商品分析失败');
    }
  };

  // ------------------------------------------------------------ results
  const { bind } = useGlobalTaskSync();
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const onSuccess = useRef<(card: BuyerCard, task: RunningTask) => Promise<void>>(async () => {});
  onSuccess.current = async (card, task) => {
    const now = (useStore.getState().buyerShowState.tasks as BuyerCard[]).find((c) => c.id === card.id);
    // a card a reset took away is saved with the other left tasks
    if (!now || now.localPath) return;
    const image = buyerResultImage(task);
    if (!image) return patchCard(card.id, { status: 'failed', error: '任务成功但未返回图片' });
    let bytes: Uint8Array | null = null;
    let shown = image;
    if (!image.startsWith('data:')) {
      try {
        const d = await downloadForDisplay(image);
        bytes = d.imageData;
        shown = d.displayUrl;
        setDisplay((m) => ({ ...m, [card.id]: d.displayUrl }));
      } catch (e) {
        console.warn('[买家秀] 结果图预下载失败，已跳过二进制保存:', e);
        toast('warning', '图片下载失败，已生成但可能无法自动保存');
      }
    }
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const shop = useStore.getState().currentProject?.name ?? '';
    let saved = '';
    let error: string | undefined;
    if (root) {
      try {
        const metadata = { ...(submittedMetadata(task) ?? metadataOf(card)), created_at: new Date().toISOString() };
        const paths = await savePageResultOnce(task, async () => [await saveBuyerResult({ root, storeName: shop, image, bytes, metadata })]);
        saved = paths[0] ?? '';
      } catch (e) {
        toast('warning', '已生成，但自动保存失败：' + (e instanceof Error ? e.message : String(e)));
      }
    } else {
      toast('warning', '已生成，但未选择店铺目录，未自动保存到图库');
    }
    if (!saved) error = '生成成功，未自动保存';
    patchCard(card.id, {
      status: 'success',
      imageUrl: shown.startsWith('blob:') ? image.startsWith('data:') ? image : '' : shown,
      localPath: saved || undefined,
      savedAt: saved ? new Date().toISOString() : undefined,
      error,
    });
    markShownByPage(task.id);
  };
  useFollowPendingRows(cards, bind, {
    taskType: 'feature_image',
    taskNo: (card) => 'BUYER-' + card.id,
    onSuccess: (card, t) => void onSuccess.current(card, t),
    onFail: (card, t) => {
      patchCard(card.id, { status: 'failed', error: t.errorMessage || '生成失败' });
      markShownByPage(t.id);
    },
  });
  // tasks of this page that a reload left unshown keep their cards: nothing else to do here
  useEffect(() => void tasksToRebind(BUYER_PAGE), []);
  // Results of cards a reset took off the page are saved all the same.
  useEffect(() => saveLeftTasks(BUYER_PAGE, saveLeftBuyerTask), []);

  const metadataOf = (card: BuyerCard) =>
    buyerMetadata(card, settingsRef.current, String(getCanonicalModelName(drawingModel) ?? drawingModel), products.length, references.length, `${dims.width}x${dims.height}`);
  const submitCard = async (card: BuyerCard, stillShown: () => boolean) => {
    try {
      const [id] = await submitDrawing(
        card.prompt,
        {
          modelId: drawingModel,
          sizeValue: { ratio: settings.ratio, resolution: size },
          assets: buyerAssets(products, references),
          negativePrompt: buyerNegative(products.length, settings.advanced),
          primaryImageMode: 'first_asset',
          taskType: 'feature_image',
          page: BUYER_PAGE,
          pageContext: { metadata: metadataOf(card) },
        },
        1,
      );
      if (!stillShown()) {
        leavePage([id]);
        return false;
      }
      if (id === undefined || id === null || id === '') {
        patchCard(card.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      patchCard(card.id, { status: 'running', taskId: id });
      return true;
    } catch (e) {
      patchCard(card.id, { status: 'failed', error: refusalText(e) || (e instanceof Error ? e.message : '') || '提交失败' });
      return false;
    }
  };

  const onGenerate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    const refusal = generateRefusal(products.length, drawingModel, settings.count, MAX_BUYER_SHOW_COUNT);
    if (refusal) return toast('error', refusal);
    const stillShown = sameRound(BUYER_PAGE);
    const next = newCards(buyerPrompts(settings, products.length, references.length));
    leavePage(openTaskIds(cards));
    setCards(next);
    let ok = 0;
    // One after another: a reset in between submits no more cards.
    for (const card of next) {
      if (!stillShown()) return;
      if (await submitCard(card, stillShown)) ok++;
    }
    toast(ok === 0 ? 'error' : 'success', submitSummary(ok));
  };

  const regenerate = (card: BuyerCard, prompt = card.prompt) => regenerateRun.run(() => regenerateNow(card, prompt), card.id);
  const regenerateNow = async (card: BuyerCard, prompt: string) => {
    // the saved path goes first, or the new result would count as already saved
    const fresh = { ...card, prompt, status: 'queued' as const, localPath: undefined, savedAt: undefined, imageUrl: undefined, error: undefined, taskId: undefined };
    patchCard(card.id, fresh);
    if (!(await submitCard(fresh, sameRound(BUYER_PAGE)))) toast('error', '生成失败');
  };

  // Only this page starts over; its cards' running tasks are still saved.
  const reset = () => {
    startOver(BUYER_PAGE);
    clearTimeout(analysisTimer.current);
    leavePage(openTaskIds(cards));
    setProducts([]);
    setReferences([]);
    setSettings(defaults());
    setAnalysisDraft('');
    useStore.getState().clearBuyerShowTasks();
    setDisplay({});
    resetPage(PAGE_SCOPE);
  };

  const menuFor = (card: BuyerCard) => ({
    items: buyerCardMenu(card, {
      root: rootPath,
      imageUrl: shownUrl(card),
      onView: () => setPreview(card),
      onEditPrompt: () => {
        setEditing(card);
        setEditText(card.prompt);
      },
      onDelete: () => {
        setCards((list: BuyerCard[]) => list.filter((c) => c.id !== card.id));
        toast('success', '已从显示区移除');
      },
      onRegenerate: () => void regenerate(card),
      onCopyPrompt: () =>
        void navigator.clipboard
          ?.writeText(card.prompt)
          .then(() => toast('success', '已复制提示词'))
          .catch((e) => toast('error', `复制失败: ${e instanceof Error ? e.message : String(e)}`)),
      notify: toast,
    }),
  });
  const shownUrl = (c: BuyerCard) => display[c.id] || c.imageUrl || '';
  const cost = (n: number) => (n > 0 ? String(n) : '?');

  const choice = (g: BuyerChoiceGroup) => (
    <div className={styles.paramItem} key={g}>
      <span>{GROUP_LABELS[g]}</span>
      <Select
        size="small"
        value={settings.selections[g]}
        options={BUYER_CHOICES[g].map((c) => ({ label: c.label, value: c.key }))}
        onChange={(v) => patch({ selections: { ...settings.selections, [g]: v } })}
        data-testid={'buyer-' + g}
      />
    </div>
  );

  const operation = (
    <div className={styles.operationContent} data-testid="buyer-show-panel">
      <div className={styles.section}>
        <div className={styles.sectionTitle}>商品图（{products.length}/{MAX_BUYER_IMAGES}）</div>
        <ImageGrid testId="buyer-product-grid" images={products} max={MAX_BUYER_IMAGES} onChange={updateProducts} onFiles={(f, at) => void takeFiles('product', f, at)} addText="点击或拖拽上传" limitText={(n) => `最多 ${n} 张`} previewTitle="预览" />
        <div className={styles.sectionTitle} style={{ marginTop: 8 }}>(可选)人物参考图（{references.length}/{MAX_BUYER_IMAGES}）</div>
        <ImageGrid testId="buyer-reference-grid" images={references} max={MAX_BUYER_IMAGES} onChange={updateReferences} onFiles={(f, at) => void takeFiles('style', f, at)} addText="点击或拖拽上传" limitText={(n) => `最多 ${n} 张`} previewTitle="预览" />
      </div>
      <div className={styles.section}>
        <div className={styles.sectionTitle}>分析</div>
        <Button loading={analyseRun.busy} onClick={() => void onAnalyze()} data-testid="buyer-analyze">分析商品（{cost(analysisCost.total)} 珀币）</Button>
        <Input.TextArea
          rows={5}
          style={{ marginTop: 6 }}
          value={analysisDraft}
          placeholder="点击分析商品后自动填入，也可手动输入自然语言分析结果"
          onChange={(e) => onAnalysisDraft(e.target.value)}
          onBlur={() => patch({ analysisText: analysisDraft })}
        />
      </div>
      {SECTIONS.map(([title, groups]) => (
        <div className={styles.section} key={title}>
          <div className={styles.sectionTitle}>{title}</div>
          <div className={styles.paramGrid}>
            {groups.map(choice)}
            {title === '参考' && (
              <div className={styles.paramItem}>
                <span>数量</span>
                <InputNumber size="small" min={1} max={MAX_BUYER_SHOW_COUNT + 4} value={settings.count} formatter={(v) => `${v}张`} parser={(v) => Number(String(v).replace('张', '')) as 1} onChange={(v) => patch({ count: Number(v) || 1 })} data-testid="buyer-count" />
              </div>
            )}
          </div>
        </div>
      ))}
      <div className={styles.section}>
        <div className={styles.sectionTitle}>补充要求</div>
        <Input.TextArea rows={3} value={settings.supplement} onChange={(e) => patch({ supplement: e.target.value })} />
      </div>
      <div className={styles.section}>
        <div className={styles.paramGrid}>
          <div className={styles.paramItem}>
            <span>语言模型</span>
            <Select size="small" value={languageModel || undefined} options={languageModels} onChange={setLanguageModel} />
          </div>
          <div className={styles.paramItem}>
            <span>绘图模型</span>
            <Select size="small" value={drawingModel || undefined} options={drawingModels} onChange={setDrawingModel} data-testid="buyer-drawing-model" />
          </div>
          <div className={styles.paramItem}>
            <span>比例</span>
            <Select size="small" value={settings.ratio} options={sizes.ratioOptions} onChange={(v) => patch({ ratio: v })} />
          </div>
          <div className={styles.paramItem}>
            <span>尺寸</span>
            <Select size="small" value={size} disabled={!!sizes.forcedResolution} options={sizes.resolutionOptions} onChange={(v) => patch({ size: v })} />
          </div>
        </div>
      </div>
      <AdvancedOptionsPanel value={settings.advanced} onChange={(advanced) => patch({ advanced })} />
    </div>
  );
  const mainButton = (
    <Button type="primary" block loading={generateRun.busy} onClick={() => void onGenerate()} data-testid="buyer-generate">
      生成买家秀（{cost(genCost.total)} 珀币）
    </Button>
  );

  const results = (
    <div data-testid="buyer-show-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {cards.length === 0 ? (
        <Empty description="上传商品图后点击生成，结果会逐张显示在这里" />
      ) : (
        <div className={styles.resultGrid}>
          {cards.map((card) => (
            <Dropdown key={card.id} trigger={['contextMenu']} menu={menuFor(card)}>
              <div className={styles.resultCard} style={{ aspectRatio: settings.ratio.replace(':', ' / ') }} data-testid="buyer-card" data-status={card.status}>
                {card.status === 'success' && shownUrl(card) ? (
                  <img className={styles.resultImage} src={shownUrl(card)} alt={card.title} onClick={() => setPreview(card)} />
                ) : (
                  <div className={styles.resultOverlay}>
                    {card.status === 'failed' ? <span style={{ color: '#ff4d4f' }} title={card.error}>生成失败</span> : <><Spin /><span>{card.status === 'queued' ? '排队中' : '生成中'}</span></>}
                  </div>
                )}
                <span className={styles.resultTitle}>{card.title}</span>
              </div>
            </Dropdown>
          ))}
        </div>
      )}
    </div>
  );

  return (
    <>
      <EcommerceLayout
        title="买家秀"
        titleExtra={
          <Space>
            <Button size="small" icon={<ReloadOutlined />} onClick={reset}>刷新页面（F5）</Button>
            <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
          </Space>
        }
        hideMaterialsSection
        operationPanel={operation}
        actionArea={mainButton}
        actionStatus={runCountsText(countRuns(cards))}
        previewPanel={results}
        rootPath={rootPath}
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={BUYER_DIR}
              height="45vh"
              onSendToReference={(url) => {
                if (products.length >= MAX_BUYER_IMAGES) return toast('warning', `最多 ${MAX_BUYER_IMAGES} 张`);
                updateProducts([...products, url]);
                toast('success', '已添加到商品图');
              }}
              onSendToBrandRef={(url: string) => {
                if (references.length >= MAX_BUYER_IMAGES) return toast('warning', `最多 ${MAX_BUYER_IMAGES} 张`);
                updateReferences([...references, url]);
                toast('success', '已添加到参考图');
              }}
              onEditImage={(url: string, absolutePath?: string) => {
                setCards((list: BuyerCard[]) => [...list, { id: `edit-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`, title: '图库导入', prompt: '', status: 'success', imageUrl: url, localPath: absolutePath }]);
                toast('success', '已添加到生成结果区');
              }}
            />
          ) : undefined
        }
      />
      <ResultPreviewModal open={!!preview} title={preview?.title || '查看大图'} url={preview ? shownUrl(preview) : ''} onClose={() => setPreview(null)} />
      <RegeneratePromptModal
        open={!!editing}
        label={editing?.title ?? ''}
        text={editText}
        onText={setEditText}
        hint="编辑当前图提示词，确认后仅重生成这一张"
        onClose={() => setEditing(null)}
        onConfirm={(text) => {
          const card = editing!;
          setEditing(null);
          void regenerate(card, text);
        }}
      />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={BUYER_HELP} width={620} />
    </>
  );
}

export default EcommerceFeatureImage;
