// 超能主图: one product photo in, one main image per strategy direction and ratio out.
// The page composes: its state and memory live in state.ts, its edits in edits.ts, its runs in
// the hooks beside it.

import { ReloadOutlined, SettingOutlined } from '@ant-design/icons';
import { Button, Space, Tooltip, Typography } from 'antd';
import { useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { FontTemplateSelector } from '../../kits/generation/FontTemplateSelector';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { pinnedPane } from '../../kits/generation/ActionArea';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound } from '../../kits/generation/resetRounds';
import { defaultAdvancedOptions, type AdvancedOptions } from '../../kits/generation/advancedOptions';
import { buildMainImageNegative, hasProductImage, type MainImagePromptContext } from './prompts/mainImagePrompt';
import { withAbKeys, withCardText, withOutput, withPosterMode, withRefreshedCard, withSize } from './edits';
import { promptPreviewOf } from './generation';
import { GALLERY_DIR, POLL_PAGE, defaultState, startPageOver, useMainImageState } from './state';
import { useMainImageModels } from './models';
import { useProductIntake } from './useProductIntake';
import { useAnalysisRun } from './useAnalysisRun';
import { useGenerationRun } from './useGenerationRun';
import { useTemplateLibrary } from './useTemplateLibrary';
import { downloadResults, saveResults } from './resultFiles';
import { toast } from './toast';
import { copywritingFailureText, requestCopywriting } from './copywriting';
import { ProductColumn } from './components/ProductColumn';
import { StrategyColumn } from './components/StrategyColumn';
import { OutputColumn } from './components/OutputColumn';
import { PromptPanels } from './components/PromptPanels';
import { TemplateManager } from './components/TemplateManager';

export function EcommerceMainImage() {
  const memory = useMainImageState();
  const { state, stateRef, setState, setProduct, setStrategy } = memory;
  const { product, strategy, output } = state;
  const [advanced, setAdvanced] = useState<AdvancedOptions>(defaultAdvancedOptions);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? null);
  const balance = useStore((s) => s.pointsBalance);

  const models = useMainImageModels(product, setProduct);
  const templates = useTemplateLibrary();
  const { userMappings, strategyTemplates } = templates;
  const promptCtx: MainImagePromptContext = useMemo(
    () => ({
      product,
      strategy,
      posterMode: output.posterMode,
      userPrompt: output.userPrompt,
      fontConfig: state.fontConfig,
      advancedOptions: advanced,
      extras: { userMappings, activeVisualKeys: state.activeVisualKeys, strategyTemplates },
    }),
    [product, strategy, output.posterMode, output.userPrompt, state.fontConfig, advanced, userMappings, state.activeVisualKeys, strategyTemplates],
  );

  const intake = useProductIntake(memory);
  const analysis = useAnalysisRun(memory);
  const generation = useGenerationRun(memory, promptCtx);

  const copyRun = useOneRun(POLL_PAGE, 'copywriting');
  const writeCopy = async () => {
    const stillShown = sameRound(POLL_PAGE);
    try {
      const copy = await requestCopywriting(stateRef.current);
      if (!stillShown()) return;
      setStrategy({ copy });
      toast('success', '文案已由语言模型生成');
    } catch (e) {
      toast('error', copywritingFailureText(e));
    }
  };

  // The page starts over in place, as a fresh load of it would: reloading the window would
  // clear every other page and end their runs. Its running tasks are still saved.
  const [round, setRound] = useState(0);
  const reset = () => {
    startPageOver(stateRef.current.results);
    setAdvanced(defaultAdvancedOptions());
    setState(defaultState());
    templates.reread();
    intake.clearProcessing();
    setRound((n) => n + 1);
  };
  // An edit still waiting in the card editor when the page starts over is dropped with it.
  const cardEditsShown = sameRound(POLL_PAGE);

  const preview = promptPreviewOf(promptCtx, output.abKeys, output.strategyPrompts);
  const baseNegative = buildMainImageNegative(strategy, hasProductImage(product));

  return (
    <div key={round} data-testid="main-image-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Space style={{ justifyContent: 'space-between', width: '100%' }}>
        <Space>
          <Typography.Title level={4} style={{ margin: 0 }}>
            超能主图
          </Typography.Title>
          <Tooltip title="重置页面（清除所有持久化状态）">
            <Button icon={<ReloadOutlined />} onClick={reset}>
              刷新
            </Button>
          </Tooltip>
        </Space>
        <Button icon={<SettingOutlined />} onClick={templates.openManager}>
          管理提示词模板
        </Button>
      </Space>

      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ flex: 7, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <ProductColumn
            product={product}
            mainImageType={strategy.mainImageType}
            processing={intake.processing}
            analyzing={analysis.busy}
            analysisEstimate={analysis.estimate}
            analysisOptions={models.analysisOptions}
            userMappings={userMappings}
            onPickFile={(f) => void intake.takeFile(f)}
            onDropUrls={(u) => void intake.takeDroppedUrls(u)}
            onRemoveImage={intake.removeImage}
            onAnalysisModel={(analysisModel) => setProduct({ analysisModel })}
            onAnalyze={() => void analysis.run()}
            onSellingPoints={(sellingPoints) => setProduct({ sellingPoints })}
            onMainImageType={(mainImageType) => setStrategy({ mainImageType })}
          />
          <FontTemplateSelector value={state.fontConfig} onChange={(fontConfig) => setState((s) => ({ ...s, fontConfig }))} />
        </div>
        <div style={{ flex: 8, minWidth: 0 }}>
          <StrategyColumn
            strategy={strategy}
            category={product.analysis?.category ?? ''}
            abKeys={output.abKeys}
            posterMode={output.posterMode}
            cards={output.strategyPrompts}
            copywriting={copyRun.busy}
            onStrategy={setStrategy}
            onCopy={(patch) => setState((s) => ({ ...s, strategy: { ...s.strategy, copy: { ...s.strategy.copy, ...patch } } }))}
            onAbKeys={(keys) => setState((s) => withAbKeys(s, keys))}
            onPosterMode={(posterMode) => setState((s) => withPosterMode(s, posterMode))}
            onCardText={(key, text) => cardEditsShown() && setState((s) => withCardText(s, key, text))}
            onRefreshCard={(key) => setState((s) => withRefreshedCard(s, key))}
            onGenerateCopy={() => void copyRun.run(writeCopy)}
          />
        </div>
        <div style={{ flex: 9, minWidth: 0, ...pinnedPane(56) }}>
          <OutputColumn
            output={output}
            results={state.results}
            selectedIndex={state.selectedIndex}
            generating={generation.busy}
            drawingModel={product.drawingModel}
            drawingOptions={models.drawingOptions}
            estimate={generation.estimate}
            price={generation.price}
            balance={balance}
            advancedOptions={advanced}
            onSelect={(selectedIndex) => setState((s) => ({ ...s, selectedIndex }))}
            onConfirm={() => toast('success', '已选定当前方案')}
            onSave={() => void saveResults(stateRef.current, setState)}
            onDownload={() => void downloadResults(stateRef.current.results)}
            onDrawingModel={models.chooseDrawing}
            onSizeChange={(value) => setState((s) => withSize(s, value))}
            onOutput={(patch) => setState((s) => withOutput(s, patch))}
            onGenerate={() => void generation.run()}
            onAdvancedOptions={setAdvanced}
          />
        </div>
      </div>

      <PromptPanels
        promptPreview={preview.text}
        promptError={preview.error}
        baseNegative={baseNegative}
        customNegative={state.customNegative}
        sellingPoints={product.sellingPoints}
        userMappings={userMappings}
        activeVisualKeys={state.activeVisualKeys}
        onCustomNegative={(customNegative) => setState((s) => ({ ...s, customNegative }))}
        onUserMappings={templates.setUserMappings}
        onActiveVisualKeys={(activeVisualKeys) => setState((s) => ({ ...s, activeVisualKeys }))}
      />

      {/* Tall enough for a few rows of the gallery at the default 1280 × 800; the page scrolls. */}
      <div style={{ height: 640 }}>
        <GalleryBrowser rootPath={rootPath ?? undefined} currentFunctionDir={GALLERY_DIR} height="100%" onSendToReference={(url: string) => void intake.takeFromGallery(url)} />
      </div>

      <TemplateManager open={templates.managerOpen} onClose={templates.closeManager} onChanged={templates.changed} />
    </div>
  );
}

export default EcommerceMainImage;
