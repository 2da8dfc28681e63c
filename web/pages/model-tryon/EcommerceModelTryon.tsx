// 模特与展示: product photos shown on a person (the seller's own model, one derived from a
// reference, or an AI model), one picture per unit and scene, or a whole folder at once.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Space, Tooltip } from 'antd';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useStore, TRYON_STATE_KEY, type TryonState } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import { leavePage } from '../../services/tasks/pageTasks';
import { displayBaseText } from '../../presets/tryon/baseText';
import { countRuns, runCountsText } from '../../kits/generation/ActionArea';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { toast } from '../../kits/generation/toast';
import { startOver } from '../../kits/generation/resetRounds';
import { RegeneratePromptModal, ResultPreviewModal } from '../../kits/generation/resultModals';
import { TRYON_DIR, TRYON_PAGE, effectiveSceneCount, galleryImportRow, modeOfSource, resultsSummary, tryonTasksNow, unitCount, validationText, type TryonTask } from './state';
import { clearBatch, useTryonBatch } from './folderBatch';
import { letAnalysisGo, useTryonAnalysis } from './useTryonAnalysis';
import { useFolderBatchActions } from './useFolderBatchActions';
import { useTryonImages } from './useTryonImages';
import { useTryonModels } from './useTryonModels';
import { useTryonResults } from './useTryonResults';
import { useTryonRuns } from './useTryonRuns';
import { tryonPictureSubmission } from './generation';
import type { TryonPageContext } from './pageContext';
import { pointsText } from '../../kits/generation/priceLabel';
import { BatchConfirmModal } from './components/BatchConfirmModal';
import { TryonActions } from './components/TryonActions';
import { TryonInputColumn } from './components/TryonInputColumn';
import { TryonResults } from './components/TryonResults';
import { TRYON_HELP } from './help';


export function EcommerceModelTryon() {
  const s = useStore((st) => st.tryonState);
  const setState = useStore((st) => st.setTryonState);
  const rootPath = useStore((st) => st.currentProject?.rootPath ?? '');
  const batch = useTryonBatch();
  const tasks = (s.tasks ?? []) as TryonTask[];

  const [preview, setPreview] = useState<TryonTask | null>(null);
  const [editing, setEditing] = useState<TryonTask | null>(null);
  const [editText, setEditText] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);

  const patch = useCallback((p: Partial<TryonState>) => setState(p), [setState]);
  const choice = useTryonModels(s, patch);
  const { drawing } = choice;

  // ------------------------------------------------------------ derived figures
  const images = useTryonImages(s.pairingMode, s.modelSource);
  const { products, models } = images;
  const batchMode = s.pairingMode === 'multi_product' && batch.enabled;
  const batchImages = batch.scan?.images ?? [];
  const M = effectiveSceneCount(s, batchMode);
  const pictures = batchMode ? batchImages.filter((img) => batch.switches[img.name] !== false).length : unitCount(s, products.length, models.length) * M;
  const validation = validationText(s, products.length, models.length, { on: batchMode, scanning: batch.scanning, images: batchImages.length });
  // every picture, and a regeneration, is one submission of this shape
  const drawSubmission = useMemo(
    () => (drawing.modelId ? tryonPictureSubmission(drawing) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [drawing.modelId, drawing.ratio, drawing.resolution],
  );
  const genCost = useSubmissionCost(useMemo(() => (drawSubmission ? Array.from({ length: Math.max(pictures, 1) }, () => drawSubmission) : null), [pictures, drawSubmission]));
  // a regeneration is one picture's task again
  const regenerateCost = useSubmissionCost(drawSubmission);
  const analysisCost = useSubmissionCost(
    useMemo(() => ({ taskType: 'image_analysis', model: choice.languageModel || undefined, width: 1024, height: 1024, count: 1 }), [choice.languageModel]),
  );

  // mode follows the person source; a base text nobody edited is not kept in the box
  useEffect(() => {
    if (s.mode !== modeOfSource(s.modelSource)) patch({ mode: modeOfSource(s.modelSource) });
  }, [s.mode, s.modelSource, patch]);
  useEffect(() => {
    if (!s.promptEdited && s.prompt && s.prompt === displayBaseText(s.productType)) patch({ prompt: '' });
  }, [s.prompt, s.promptEdited, s.productType, patch]);

  // ------------------------------------------------------------ runs
  const { bind } = useGlobalTaskSync();
  const ctx: TryonPageContext = { s, patch, products, models, M, validation, batchMode, batchImages, drawing, languageModel: choice.languageModel, bind };
  const analysis = useTryonAnalysis(ctx);
  const results = useTryonResults({ tasks, rootPath, drawing, products, bind });
  const runs = useTryonRuns(ctx, tasks);
  const folder = useFolderBatchActions(ctx, tasks);

  // ------------------------------------------------------------ reset
  // Only this page starts over; the running tasks of its rows are still saved.
  const reset = () => {
    startOver(TRYON_PAGE);
    clearBatch();
    leavePage(openTaskIds(tryonTasksNow()));
    letAnalysisGo();
    images.forget();
    useStore.getState().clearTryonState();
    resetPage({ pageKeys: [TRYON_PAGE], sessionPrefixes: ['modelTryon:'], localKeys: [TRYON_STATE_KEY] });
    toast('success', '页面已重置');
  };

  const totalCost = genCost.total;
  const batchHeader = `文件夹批量：${batchImages.length} 个商品 × 同 1 位${s.modelSource === 'none' ? ' AI 生成' : s.modelSource === 'ai_reference' ? '参考模特' : ''}模特 × 1 任务/张`;
  const regenerate = (t: TryonTask, edited?: string) => void runs.regenerate(t, edited);

  return (
    <>
      <EcommerceLayout
        title="模特与展示"
        titleExtra={
          <Space>
            <Tooltip title="帮助">
              <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} data-testid="tryon-help" />
            </Tooltip>
            <Tooltip title="重置页面">
              <Button size="small" icon={<ReloadOutlined />} onClick={reset} data-testid="tryon-reset" />
            </Tooltip>
          </Space>
        }
        hideMaterialsSection
        operationPanel={
          <TryonInputColumn
            s={s}
            patch={patch}
            images={images}
            folder={folder}
            choice={choice}
            M={M}
            batchMode={batchMode}
          />
        }
        actionArea={
          <TryonActions
            batchMode={batchMode}
            folder={folder}
            validation={validation}
            pictures={pictures}
            price={pointsText(genCost)}
            generating={runs.generating}
            onGenerate={() => void (batchMode ? folder.start() : runs.generate())}
            analysing={s.analyzing || analysis.busy}
            analysisPrice={pointsText(analysisCost)}
            onAnalyse={() => void analysis.analyse()}
          />
        }
        actionStatus={batchMode ? undefined : runCountsText(countRuns(tasks))}
        previewPanel={
          <TryonResults
            tasks={batchMode ? folder.rows : tasks}
            urlOf={results.urlOf}
            ratio={s.aspectRatio}
            summary={resultsSummary(s, products.length, M)}
            rootPath={rootPath}
            batchMode={batchMode}
            batchHeader={batchHeader}
            batchRunning={folder.running}
            onPreview={setPreview}
            onRegenerate={(t) => regenerate(t)}
            regeneratePrice={regenerateCost}
            onEdit={(t) => {
              setEditing(t);
              setEditText(t.prompt);
            }}
            onCopy={results.copyPrompt}
            onRemove={results.removeRow}
            onSwitch={folder.switchRow}
          />
        }
        rootPath={rootPath}
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={TRYON_DIR}
              height={640}
              onSendToReference={images.sendToProducts}
              onSendToBrandRef={images.sendToModels}
              onEditImage={(url: string, absolutePath?: string) => results.addRow(galleryImportRow(url, absolutePath, models[0], s.mode))}
            />
          ) : undefined
        }
      />
      <ResultPreviewModal open={!!preview} title={preview?.title || '查看大图'} url={preview ? results.urlOf(preview) || preview.productUrl || '' : ''} onClose={() => setPreview(null)} />
      <RegeneratePromptModal
        open={!!editing}
        label={editing?.title ?? ''}
        text={editText}
        onText={setEditText}
        price={regenerateCost}
        onClose={() => setEditing(null)}
        onConfirm={(text) => {
          const row = editing!;
          setEditing(null);
          regenerate(row, text);
        }}
      />
      <BatchConfirmModal open={folder.confirming} pictures={pictures} totalCost={totalCost} onOk={folder.run} onCancel={folder.cancelConfirm} />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={TRYON_HELP} width={620} />
    </>
  );
}

export default EcommerceModelTryon;
