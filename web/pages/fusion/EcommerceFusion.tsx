// 智能融图: product photos placed into a scene (a reused background, a reference's style or an
// invented scene). One analysis pre-fills twelve fusion parameters; one drawing per slot, every
// result saved into the gallery and recorded in the run's image set.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { App as AntApp, Button, Space, Tooltip, Typography } from 'antd';
import { useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { FUSION_MODE_DEFAULTS, type FusionMode } from '../../presets/fusion';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { startOver } from '../../kits/generation/resetRounds';
import { ActionArea, runCountsText } from '../../kits/generation/ActionArea';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { FUSION_PAGE, PAGE_SCOPE } from './state';
import { fusionImages, fusionInputsOf, fusionSubmission, slotCount } from './generation';
import { useFusionMemory } from './memory';
import { useFusionModels } from './models';
import { useFusionAnalysis } from './analysis';
import { useFusionSlots } from './runs';
import { useFusionHistory } from './history';
import { AnalyseButton, AnalysisBox } from './components/AnalysisBox';
import { FusionControlsPanel } from './components/FusionControlsPanel';
import { FusionGallery } from './components/FusionGallery';
import { FusionHistoryDialog } from './components/FusionHistoryDialog';
import { FusionImageInputs } from './components/FusionImageInputs';
import { FusionResults } from './components/FusionResults';
import { FusionSettings } from './components/FusionSettings';
import { FUSION_HELP } from './help';
import { priceLabel } from '../../kits/generation/priceLabel';

export function EcommerceFusion() {
  const { message } = AntApp.useApp();
  const page = useFusionMemory();
  const { products, backgrounds, params, work, setParams, setWork } = page;
  const models = useFusionModels(params.resolution, setParams);
  const { languageModel, drawingModel } = models;
  const analysis = useFusionAnalysis(page, languageModel);
  const results = useFusionSlots(page, drawingModel);
  const history = useFusionHistory(page, results);
  const [helpOpen, setHelpOpen] = useState(false);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const { slots } = results;

  // --- estimates: the submissions the clicks make ------------------------------------------
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024 }), [languageModel]));
  const count = slotCount(params.mode, backgrounds.length, params.quantity);
  const priced = useMemo(
    () => Array.from({ length: Math.max(count, 1) }, (_, i) => fusionSubmission({ ...fusionInputsOf(page, drawingModel), analysisText: '' }, { positionId: `${params.mode}_${i + 1}`, positionLabel: '' }, '')),
    [count, params, drawingModel, products.length, backgrounds.length], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const generationCost = useSubmissionCost(count > 0 ? priced : []);
  // A card's regeneration submits that one slot again, as the run did.
  const regenerateCost = useSubmissionCost(priced[0]);

  // Only this page starts over; the timed saves and queued list updates it leaves find their
  // keys closed by `resetPage`.
  const reset = () => {
    startOver(FUSION_PAGE);
    analysis.clear();
    page.clear();
    useStore.getState().clearProductFusionTasks();
    resetPage(PAGE_SCOPE);
    message.success('页面已重置');
  };

  const setMode = (mode: FusionMode) => {
    setParams({ mode });
    if (!work.structuredData && !work.analysisResult) setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[mode] } }));
  };

  const running = slots.filter((s) => s.status === 'queued' || s.status === 'running').length;
  const ok = slots.filter((s) => s.status === 'success').length;
  const bad = slots.filter((s) => s.status === 'failed').length;
  const images = fusionImages({ params, products, backgrounds });
  const hasAnalysis = !!(work.analysisResult || work.structuredData);

  return (
    <div data-testid="fusion-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Space>
        <Typography.Title level={4} style={{ margin: 0 }}>
          智能融图
        </Typography.Title>
        <Tooltip title="刷新重置">
          <Button type="text" aria-label="刷新重置" icon={<ReloadOutlined />} onClick={reset} />
        </Tooltip>
        <Tooltip title="查看帮助">
          <Button type="text" aria-label="查看帮助" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
        </Tooltip>
      </Space>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', flex: 'none', display: 'flex', flexDirection: 'column', gap: 10 }}>
          <FusionImageInputs products={products} backgrounds={backgrounds} setProducts={page.setProducts} setBackgrounds={page.setBackgrounds} withBackgrounds={params.mode !== 'pure_ai'} />
          <FusionSettings params={params} models={models} onMode={setMode} setParams={setParams} />
          <AnalysisBox work={work} analysis={analysis} hasAnalysis={hasAnalysis} />
          <FusionControlsPanel
            controls={work.fusionControls}
            prefilled={!!work.structuredData}
            onChange={(key, value) => setWork((w) => ({ ...w, fusionControls: { ...w.fusionControls, [key]: value } }))}
            onRestoreDefaults={() => setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[params.mode] } }))}
          />
          <ActionArea status={runCountsText({ running, success: ok, failed: bad })}>
            <AnalyseButton analysis={analysis} hasProducts={products.length > 0} cost={analysisCost.total} />
            <Button type="primary" size="large" block loading={results.generating} disabled={products.length === 0 || !hasAnalysis} onClick={() => void results.generate()}>
              {priceLabel('生成智能融图', generationCost)}
            </Button>
            {analysis.error && <div style={{ color: '#ff4d4f' }}>{analysis.error}</div>}
            <div style={{ fontSize: 12, color: '#999' }}>每张发送 {images.length} 张图片</div>
          </ActionArea>
        </div>
        <FusionResults results={results} counts={{ running, ok, bad }} rootPath={rootPath} onOpenHistory={() => void history.open()} regeneratePrice={regenerateCost} />
      </div>
      <FusionGallery rootPath={rootPath} page={page} setSlots={results.setSlots} />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={FUSION_HELP} width={600} />
      <FusionHistoryDialog open={history.rows !== null} rows={history.rows ?? []} onClose={history.close} onLoad={history.load} />
    </div>
  );
}

export default EcommerceFusion;
