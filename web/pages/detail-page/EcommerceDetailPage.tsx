// 超能详情: product photos and a brand image in, an analysed, editable detail-page set of up to
// 20 screens out, saved as one set in the shop and loadable again.
import { Button } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { DEFAULT_FONT_CONFIG, type FontConfig } from '../../presets/fontConfig';
import { useStore } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { leavePage } from '../../services/tasks/pageTasks';
import { formatCost } from '../../services/tasks/costEstimator';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { ActionArea, PINNED_PANE, runCountsText } from '../../kits/generation/ActionArea';
import { AdvancedOptionsPanel } from '../../kits/generation/AdvancedOptionsPanel';
import { defaultAdvancedOptions, type AdvancedOptions } from '../../kits/generation/advancedOptions';
import { FontTemplateSelector } from '../../kits/generation/FontTemplateSelector';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { useOneRun } from '../../kits/generation/useOneRun';
import { SetHistoryDialog, countSlots, loadSetFromManifest, useSlotDisplayUrls, withSetFileScreens, type ResultSlot } from '../../kits/generation/sets';
import * as actions from './actions';
import { InputCard } from './components/InputCard';
import { ModelCard } from './components/ModelCard';
import { PageHeader } from './components/PageHeader';
import { ParameterPanel } from './components/ParameterPanel';
import { ResultColumn } from './components/ResultColumn';
import { SlotDialogs, type OpenSlotDialog } from './components/SlotDialogs';
import { StructureEditor } from './components/StructureEditor';
import { analysisSubmission, estimateSubmissions, screenSubmission } from './generation';
import { DETAIL_PAGE_HELP } from './help';
import { imageIntake, useImagesShownAgain } from './images';
import { useDetailModels } from './models';
import type { DetailParams, ScreenContext } from './prompts';
import {
  GALLERY_FOLDER,
  PAGE_KEY,
  PAGE_SCOPE,
  clearPageSession,
  inputsOfSetFile,
  persistFull,
  updateSlot,
  usePageMemory,
} from './state';
import { detailPort, detailState, noteSizeReported, openDetailState, subscribeDetail } from './pageStore';
import { onlyRegenerationsOf } from './runShownAgain';
import { TemplateDrawer } from './templates';
import { useAnalysisTemplates } from './templates/useAnalysisTemplates';
import { useSavedSets } from './templates/useSavedSets';

export function EcommerceDetailPage() {
  const navigate = useNavigate();
  const [search, setSearch] = useSearchParams();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');

  // The state lives beside the page: what a run wrote while the seller was elsewhere is shown.
  const [{ restored, fresh, ownParams }] = useState(openDetailState);
  const state = useSyncExternalStore(subscribeDetail, detailState);
  const port = detailPort;
  usePageMemory(state, port);
  useImagesShownAgain(state, port, root);
  const { params, tasks: slots } = state;
  const patchParams = useCallback((patch: Partial<DetailParams>) => port.set((s) => ({ params: { ...s.params, ...patch } })), [port]);

  const [fontConfig, setFontConfig] = useState<FontConfig>({ ...DEFAULT_FONT_CONFIG, enabled: true });
  const [advancedOptions, setAdvancedOptions] = useState<AdvancedOptions>(defaultAdvancedOptions());
  const analyseRun = useOneRun(PAGE_KEY, 'analyse');
  const generateRun = useOneRun(PAGE_KEY, 'generate');
  const regenerateRun = useOneRun(PAGE_KEY, 'regenerate');
  const submitting = generateRun.busy;
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [dialog, setDialog] = useState<OpenSlotDialog | null>(null);

  const models = useDetailModels(params, patchParams);
  const templates = useAnalysisTemplates(port);
  const savedSets = useSavedSets(port, root);
  const { urlOf } = useSlotDisplayUrls(slots, root, GALLERY_FOLDER);

  // ---- what the runs are built from ----
  const filledProducts = state.productImages.filter(Boolean);
  const screenContext = useCallback(
    (gid: string): ScreenContext => ({
      params,
      analysis: state.superStructuredData,
      analysisText: state.analysisText,
      productImages: filledProducts,
      brandImageUrl: state.brandImageUrl,
      fontConfig,
      advancedOptions,
      drawingModelLocked: models.drawingLocked,
      groupId: gid,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [params, state.superStructuredData, state.analysisText, state.productImages, state.brandImageUrl, fontConfig, advancedOptions, models.drawingLocked],
  );

  // ---- costs ----
  // Building twenty prompts is not free: only when what they read changes.
  const analysisEstimate = useMemo(
    () => analysisSubmission({ params, productImages: filledProducts, brandImageUrl: state.brandImageUrl, model: models.analysisModel, supplement: '' }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [params, state.productImages, state.brandImageUrl, models.analysisModel],
  );
  const screenEstimates = useMemo(() => estimateSubmissions(screenContext(state.taskGroupId || 'dt-estimate')), [screenContext, state.taskGroupId]);
  const analysisCost = useSubmissionCost(analysisEstimate);
  const screenCost = useSubmissionCost(screenEstimates);
  // One screen again: the price does not depend on which screen or its prompt.
  const regenerateCost = useSubmissionCost(useMemo(() => screenSubmission(screenContext(state.taskGroupId || 'dt-estimate'), 'regenerate', ''), [screenContext, state.taskGroupId]));

  const env: actions.PageEnv = { port, root, shopName, screenContext, urlOf };
  const envRef = useRef(env);
  envRef.current = env;
  // The page's tasks this window does not wait for (a reload ended their waiters) are taken back
  // once the shop is known: their results are saved into it.
  useEffect(() => {
    if (root) actions.takeBackTasks(envRef.current, fresh);
  }, [root, fresh]);

  // A run shown again whose open tasks are regenerations of a set loaded earlier: the set's other
  // screens come from its file.
  useEffect(() => {
    const gid = port.get().taskGroupId;
    if (!root || !fresh || !gid || !onlyRegenerationsOf(gid)) return;
    void loadSetFromManifest({ root, folder: GALLERY_FOLDER, groupId: gid }).then((loaded) => {
      if (!loaded || port.get().taskGroupId !== gid) return;
      port.set((s) => ({ tasks: withSetFileScreens(s.tasks, loaded.slots) }));
      persistFull(port);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, fresh]);

  // ---- loading a set from the gallery (?loadSet=<id>) ----
  // Follows the query, not only the mount: the gallery under this page loads a set into the page
  // that is already open.
  const wanted = search.get('loadSet');
  useEffect(() => {
    if (!wanted || !root) return;
    let alive = true;
    void loadSetFromManifest({ root, folder: GALLERY_FOLDER, groupId: wanted }).then((loaded) => {
      if (!alive) return;
      const next = new URLSearchParams(search);
      next.delete('loadSet');
      setSearch(next, { replace: true });
      if (!loaded) return;
      port.set({ tasks: loaded.slots, taskGroupId: loaded.groupId, ...inputsOfSetFile(loaded.manifest, port.get().params) });
      persistFull(port);
    });
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, wanted]);

  // ---- actions ----
  const images = imageIntake(port, root);
  const onPageDrop = (e: React.DragEvent) => {
    if (!(e.target as HTMLElement).closest('.ant-card')) return;
    const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith('image/'));
    if (files.length === 0) return;
    e.preventDefault();
    void images.dropFiles(files);
  };
  const selectedTemplate = templates.templates.find((t) => t.id === state.selectedTemplateId);
  const analyse = () => analyseRun.run(() => actions.analyse(env, selectedTemplate?.content ?? '', models.analysisModel));
  // The run is over once the submissions are answered; the results keep arriving after it.
  const generate = () => generateRun.run(() => new Promise<void>((submitted) => void actions.generate(env, submitted).finally(submitted)));
  const regenerate = (key: string, edited?: string) => regenerateRun.run(() => actions.regenerate(env, key, edited), key);
  const toggleVideo = (key: string) => updateSlot(port, key, (s) => ({ ...s, isVideoMode: !s.isVideoMode }));
  const onMenu = (slot: ResultSlot, key: string) => {
    const id = slot.positionId;
    const open = (kind: OpenSlotDialog['kind']) => () => setDialog({ kind, positionId: id });
    const table: Record<string, () => unknown> = {
      preview: open('preview'),
      inpaint: open('inpaint'),
      editPrompt: open('edit'),
      showMetadata: open('meta'),
      video: () => actions.makeVideo(env, id),
      toggleVideo: () => toggleVideo(id),
      regenerate: () => regenerate(id),
      retry: () => regenerate(id),
      delete: () => actions.deleteSlot(env, id),
    };
    void table[key]?.();
  };
  const onInpaintSaved = async (key: string, result: actions.InpaintResult) => {
    if (await actions.takeInpaint(env, key, result)) setDialog(null);
  };

  // ---- resets ----
  const refreshPage = () => {
    // The screens still drawing are saved all the same, never shown here again.
    leavePage(port.get().tasks.map((t) => t.taskId));
    port.set({ tasks: [], superStructuredData: null, analysisText: '', taskGroupId: '', productImages: [''], brandImageUrl: '', selectedTemplateId: null });
    setDialog(null);
    resetPage(PAGE_SCOPE);
  };
  const clearResults = () => {
    port.set({ tasks: [], taskGroupId: '' });
    clearPageSession();
  };

  const counts = countSlots(slots);
  return (
    <div data-testid="detail-page" onDragOver={(e) => e.preventDefault()} onDrop={onPageDrop} style={{ padding: 16 }}>
      <PageHeader succeeded={counts.success} total={slots.length} submitting={submitting} groupId={state.taskGroupId} onReset={refreshPage} onHelp={() => setHelpOpen(true)} />
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: 480, flex: 'none', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <InputCard
            params={params}
            onParams={patchParams}
            productImages={state.productImages}
            brandImageUrl={state.brandImageUrl}
            onPickProduct={(f, i) => void images.pickProduct(f, i)}
            onPickBrand={(f) => void images.pickBrand(f)}
            onProducts={images.setProducts}
            onClearBrand={() => port.set({ brandImageUrl: '' })}
            templates={templates.templates}
            templateId={state.selectedTemplateId}
            onTemplate={templates.choose}
            onOpenDrawer={() => setDrawerOpen(true)}
            analyzing={analyseRun.busy}
            analysisPrice={formatCost(analysisCost.total, analysisCost.error)}
            onAnalyse={() => void analyse()}
            onClearAnalysis={() => port.set((s) => ({ analysisText: '', superStructuredData: null, params: { ...s.params, userPrompt: '' } }))}
          />
          <ParameterPanel params={params} onChange={patchParams} />
          <FontTemplateSelector value={fontConfig} onChange={setFontConfig} />
          <AdvancedOptionsPanel value={advancedOptions} onChange={setAdvancedOptions} />
          <ModelCard
            params={params}
            onParams={patchParams}
            languageOptions={models.languageOptions}
            drawingOptions={models.drawingOptions}
            languageLocked={models.languageLocked}
            drawingLocked={models.drawingLocked}
            onDrawingModel={models.chooseDrawingModel}
            ownSize={ownParams}
            onSizeReported={noteSizeReported}
            editor={<StructureEditor state={state} port={port} />}
          />
          <ActionArea status={runCountsText(counts)}>
            <Button type="primary" block data-testid="generate" disabled={!state.superStructuredData || submitting} loading={submitting} onClick={() => void generate()}>
              {submitting ? '提交任务中...' : `生成详情页套图（${formatCost(screenCost.total, screenCost.error)}）`}
            </Button>
          </ActionArea>
        </div>
        <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
          <ResultColumn
            slots={slots}
            urlOf={urlOf}
            restored={restored}
            submitting={submitting}
            regeneratePrice={regenerateCost}
            onMenu={onMenu}
            onSaveToWorks={() => void actions.saveToWorks(env)}
            onTaskCentre={() => navigate('/tasks')}
            onSavedSets={() => void savedSets.openList()}
            onClear={clearResults}
          />
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <GalleryBrowser
          rootPath={root}
          activeTab="gallery"
          currentFunctionDir={GALLERY_FOLDER}
          height={Math.round(window.innerHeight * 0.45)}
          onSendToReference={images.sendToReference}
          onSendToBrandRef={(url: string) => port.set({ brandImageUrl: url })}
        />
      </div>

      <TemplateDrawer open={drawerOpen} onClose={() => setDrawerOpen(false)} onActiveChange={templates.onDrawerChange} />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={DETAIL_PAGE_HELP} width={700} title=" AI 详情页生成引擎 — 使用手册" />
      <SlotDialogs
        open={dialog}
        slots={slots}
        root={root}
        urlOf={urlOf}
        onClose={() => setDialog(null)}
        onSelectVersion={(id, i) => updateSlot(port, id, (s) => ({ ...s, currentVersion: i }))}
        onRegenerate={(id, text) => void regenerate(id, text)}
        regeneratePrice={regenerateCost}
        onInpaintSaved={(id, r) => void onInpaintSaved(id, r)}
        inpaintSet={(id) => actions.inpaintSetOf(env, id)}
      />
      <SetHistoryDialog
        open={savedSets.open}
        title="加载历史套图"
        loading={savedSets.loading}
        rows={savedSets.rows}
        emptyText="暂无已保存的套图"
        onLoad={(id) => void savedSets.load(id)}
        onClose={savedSets.close}
      />
    </div>
  );
}

export default EcommerceDetailPage;
