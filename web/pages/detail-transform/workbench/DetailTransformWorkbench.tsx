// The replica/replace workbench: product photos and reference (or template) pages in, one
// analysed, editable, drawn page per reference out, saved as one set in the mode's folder.
import { useMemo, useState } from 'react';
import { PINNED_PANE } from '../../../kits/generation/ActionArea';
import { GalleryBrowser } from '../../../kits/generation/gallerySlot';
import { toast } from '../../../kits/generation/toast';
import type { TransformModeConfig } from '../modes';
import { InputColumn } from './components/InputColumn';
import { ResultColumn, pagePrice } from './components/ResultColumn';
import { WorkbenchDialogs, type OpenDialogs } from './components/WorkbenchDialogs';
import { useWorkbenchCosts } from './costs';
import { RUN_TRACKERS } from './generationRun';
import { buildTransformHelp } from './help';
import { imageListActions } from './imageLists';
import { acceptInpaintResult, inpaintSetOf } from './inpaintResult';
import { usePagePrompt } from './pagePrompt';
import { useReboundTasks, useRestoredSlots } from './resumedTasks';
import { useRunActions } from './runActions';
import { useSavedSets } from './savedSets';
import { clearSession, DEFAULT_FONT_STRATEGY } from './sessionState';
import { useShownUrls } from './shownUrls';
import { countTransformSlots, type TransformSlot } from './slots';
import { useWorkbenchModels } from './workbenchModels';
import { useReferenceSizes, useRunContext, useSessionSaving, useWorkbenchState } from './workbenchState';

export interface DetailTransformWorkbenchProps {
  config: TransformModeConfig;
}

export function DetailTransformWorkbench({ config }: DetailTransformWorkbenchProps) {
  const s = useWorkbenchState(config);
  const { root, slots, setSlots } = s;
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [metaOf, setMetaOf] = useState<string | null>(null);
  const [inpaintOf, setInpaintOf] = useState<string | null>(null);

  const models = useWorkbenchModels(s);
  useReferenceSizes(s);
  useSessionSaving(s);
  const { urlOf, clearShown } = useShownUrls(slots, root, config.galleryDir);
  const wiring = useRunContext(s);
  const { context, io } = wiring;
  useRestoredSlots(s, wiring);
  useReboundTasks(s, wiring);
  const images = imageListActions(s);
  const costs = useWorkbenchCosts(s);
  const prompt = usePagePrompt(s);
  const run = useRunActions(s, {
    context,
    io,
    urlOf: (slot) => urlOf(slot),
    dropDraft: prompt.dropDraft,
    onRunStart: () => {
      setPreview(null);
      clearShown();
    },
  });
  const history = useSavedSets(s);
  const counts = countTransformSlots(slots);
  const help = useMemo(() => buildTransformHelp(config), [config]);

  // ---- resets ----
  const clearAnalysis = () => {
    s.setAnalysisResult('');
    s.setAnalysisRaw('');
    s.setAnalysisJson(null);
    s.setPrompt('');
    prompt.dropDraft();
    s.setError('');
  };
  const clearResults = () => {
    RUN_TRACKERS[config.mode].start();
    setSlots([]);
    setPreview(null);
    clearShown();
  };
  const clearAll = () => {
    s.setProductImages([]);
    s.setReferenceImages([]);
    clearAnalysis();
    s.setFontStrategy(DEFAULT_FONT_STRATEGY);
    s.setActiveKey('page-1');
    clearResults();
    s.setSetTitle('');
    clearSession(config);
  };
  const resetPage = () => {
    clearAll();
    s.setReferenceSizes([]);
    setHelpOpen(false);
    setEditing(null);
    setMetaOf(null);
    setInpaintOf(null);
    history.resetHistory();
    s.setGroupId('');
    s.setAspectRatio('1:1');
    s.setResolution('1k');
    s.setOutputLanguage('zh-CN');
  };

  // ---- grid ----
  const slotById = (id: string | null) => slots.find((x) => x.positionId === id) ?? null;
  const onMenu = (slot: TransformSlot, key: string) => {
    const id = slot.positionId;
    if (key === 'preview') setPreview(id);
    else if (key === 'inpaint') {
      if (!urlOf(slot)) return toast('warning', '没有可用的图片');
      if (!root || !s.groupId) return toast('warning', '缺少套图上下文（尚未生成或未加载套图），已禁止局部重绘，避免产生散图');
      setInpaintOf(id);
    } else if (key === 'editPrompt') setEditing(id);
    else if (key === 'meta') setMetaOf(id);
    else if (key === 'redraw' || key === 'retry') void run.regenerate(id);
    else if (key === 'delete') setSlots((list) => list.filter((x) => x.positionId !== id));
  };
  const open: OpenDialogs = { help: helpOpen, preview: slotById(preview), editing: slotById(editing), meta: slotById(metaOf), inpaint: slotById(inpaintOf) };
  const closers: Record<keyof OpenDialogs, () => void> = {
    help: () => setHelpOpen(false),
    preview: () => setPreview(null),
    editing: () => setEditing(null),
    meta: () => setMetaOf(null),
    inpaint: () => setInpaintOf(null),
  };

  return (
    <div data-testid="detail-transform" data-mode={config.mode} style={{ padding: 16, minHeight: '150vh' }}>
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', flex: 'none', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <InputColumn
            s={s}
            models={models}
            prompt={prompt}
            images={images}
            run={run}
            costs={costs}
            counts={counts}
            onReset={resetPage}
            onHelp={() => setHelpOpen(true)}
            onClearAnalysis={clearAnalysis}
            onClearAll={clearAll}
          />
        </div>
        <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
          <ResultColumn
            title={config.resultTitle}
            slots={slots}
            counts={counts}
            aspectRatio={s.aspectRatio}
            referenceSizes={s.referenceSizes}
            urlOf={urlOf}
            pageCosts={costs.pageCosts}
            onMenu={onMenu}
            onOpen={(slot) => slot.status === 'success' && setPreview(slot.positionId)}
            onRetry={(slot) => void run.regenerate(slot.positionId)}
            onHistory={() => void history.openHistory()}
            onSave={() => void run.saveToWorks()}
            onClear={clearResults}
          />
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <GalleryBrowser
          rootPath={root}
          activeTab="gallery"
          currentFunctionDir={config.galleryDir}
          height={Math.round(window.innerHeight * 0.53)}
          onSendToReference={(url: string) => images.sendToProduct(url)}
          onSendToBrandRef={(url: string) => images.sendToReference(url)}
          onSendToBrandRefBatch={(urls: string[]) => images.sendSetToReference(urls)}
        />
      </div>
      <WorkbenchDialogs
        config={config}
        root={root}
        help={help}
        open={open}
        history={history}
        urlOf={urlOf}
        onSelectVersion={(slot, i) => io.updateSlot(slot.positionId, (x) => ({ ...x, currentVersion: i }))}
        onRegenerate={(slot, text) => void run.regenerate(slot.positionId, text)}
        pagePrice={(slot) => pagePrice(costs.pageCosts, slot)}
        onInpaintSaved={(slot, r) => acceptInpaintResult(s, { io, close: () => setInpaintOf(null) }, slot.positionId, r)}
        inpaintSet={(slot) => inpaintSetOf(s, context, slot.positionId)}
        onClose={(which) => closers[which]()}
      />
    </div>
  );
}

export default DetailTransformWorkbench;
