// 全能绘图: a free prompt with up to ten referenced assets, layout and view lines, optional
// refinement and creative expansion, 1-9 parallel drawings saved as one named set.

import { ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Col, Row, Tooltip, Typography } from 'antd';
import { useState, type CSSProperties } from 'react';
import { resetPage } from '../../shell/pageMemory';
import { useStore } from '../../shell/store';
import { buildCreativeExpansionRequest } from './prompts/creativeInstruction';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { ActionArea, PINNED_PANE } from '../../kits/generation/ActionArea';
import { expandPrompt } from '../../kits/generation/creativeExpansion';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { PromptColumn } from './components/PromptColumn';
import { ResultColumn } from './components/ResultColumn';
import { SettingsColumn } from './components/SettingsColumn';
import { useDrawingCosts, type FreeDrawingRequest } from './generation';
import { ASSETS_KEY, MAX_ASSETS, PAGE_KEY, useDrawingMemory, useDrawingSettings } from './state';
import { useDrawingModels } from './useDrawingModels';
import { useDrawingRun } from './useDrawingRun';
import { priceLabel } from '../../kits/generation/priceLabel';

const TITLE_TIP = '刷新页面（F5）';
const DESCRIPTION = '多模型支持 · 视图开关 · 智能润饰 · 商业分析';

export function AllPowerDrawing() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => String(s.currentProject?.name ?? ''));
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);

  const memory = useDrawingMemory(rootPath);
  const { prompt, setPrompt, assets, setAssets, setResultImages, setPreviewImageUrl, generationError, setGenerationError } = memory;
  const [uploading, setUploading] = useState(false);
  const settings = useDrawingSettings();
  const submitRun = useOneRun(PAGE_KEY, 'generate');
  const polishRun = useOneRun(PAGE_KEY, 'creative-expand');
  const models = useDrawingModels();
  const { drawingModel, languageName } = models;
  const { drawCost, creativeCost } = useDrawingCosts({ drawingModel, languageModel: models.languageModel, sizeValue: memory.sizeValue, assets, count: settings.count, prompt, refine: settings.refineOn });
  const run = useDrawingRun(memory, storeName);
  const { generating } = run;

  // ---- assets ----
  const addFiles = async (files: File[]) => {
    setUploading(true);
    let list = [...assets];
    try {
      for (const file of files) {
        if (!file.type.startsWith('image/')) {
          toast('error', '只能添加图片文件');
          continue;
        }
        if (list.length >= MAX_ASSETS) break;
        try {
          const up = await uploadReferenceImage(file, 'style');
          if (!up.success) throw new Error(up.error);
          const url = await normalizeToPersistableUrl(up.image.url, file, rootPath, PAGE_KEY);
          if (list.length < MAX_ASSETS) list = [...list, { id: up.image.id, url, name: file.name, type: 'style' }];
        } catch (e) {
          console.error('素材上传失败:', e);
        }
      }
      setAssets(list);
    } finally {
      setUploading(false);
    }
  };

  const addAssetUrl = (url: string, name = '') => {
    if (assets.length >= MAX_ASSETS) {
      toast('warning', '参考图最多10张');
      return false;
    }
    setAssets([...assets, { id: `asset_${Date.now()}_${assets.length + 1}`, url, name, type: 'style' }]);
    return true;
  };

  // ---- runs ----
  const request = (): FreeDrawingRequest => ({
    prompt,
    assets,
    designType: settings.designType,
    switches: settings.switches,
    refine: settings.refineOn ? settings.refine : null,
    font: settings.font,
    outputLanguage,
    languageName,
    rootPath,
    storeName,
    drawingModel,
    modelName: models.modelName,
    sizeValue: memory.sizeValue,
    count: settings.count,
  });
  const submit = () => submitRun.run(() => run.send(request()));

  const creativeExpand = () =>
    polishRun.run(() =>
      expandPrompt({
        prompt,
        request: buildCreativeExpansionRequest(prompt, settings.creativeStyle),
        balance,
        cost: creativeCost.total,
        outputLanguage,
        model: languageName,
        onExpanded: setPrompt,
      }),
    );

  const reset = () => {
    run.reset();
    memory.resetMemory();
    settings.resetSettings();
    resetPage({ pageKeys: [PAGE_KEY], sessionKeys: [ASSETS_KEY] });
  };

  const reloadIcon = (style: CSSProperties) => (
    <Tooltip title={TITLE_TIP}>
      <ReloadOutlined aria-label={TITLE_TIP} onClick={reset} style={style} />
    </Tooltip>
  );

  return (
    <EcommerceLayout
      title="全能绘图"
      titleExtra={reloadIcon({ cursor: 'pointer' })}
      description={DESCRIPTION}
      featureTag="all-power-drawing"
      rootPath={rootPath || undefined}
      hideMaterialsSection
      customContent={
        <div>
          <Typography.Title level={4} style={{ margin: '0 0 4px' }}>
            全能绘图{' '}
            {reloadIcon({ cursor: 'pointer', fontSize: 16 })}
          </Typography.Title>
          <Typography.Paragraph type="secondary">{DESCRIPTION}</Typography.Paragraph>
          {generationError && (
            <Alert type="error" message="❌ 错误" description={generationError} closable closeText="点击关闭" onClose={() => setGenerationError('')} style={{ marginBottom: 12 }} />
          )}
          <Row gutter={12}>
            <Col span={7}>
              <SettingsColumn models={models} settings={settings} />
              <ActionArea style={{ marginTop: 12 }}>
                <Button type="primary" block disabled={generating} loading={submitRun.busy} onClick={() => void submit()}>
                  {generating ? '生成中...' : priceLabel('提交绘图', drawCost)}
                </Button>
              </ActionArea>
            </Col>
            <Col span={8}>
              <PromptColumn
                memory={memory}
                settings={settings}
                drawingModel={drawingModel}
                uploading={uploading}
                onAddFiles={(f) => void addFiles(f)}
                creative={{ cost: creativeCost.total, busy: polishRun.busy, disabled: !prompt.trim() || generating, run: () => void creativeExpand() }}
              />
            </Col>
            <Col span={9} style={PINNED_PANE}>
              <ResultColumn memory={memory} run={run} rootPath={rootPath} />
            </Col>
          </Row>
        </div>
      }
      galleryPanel={
        rootPath ? (
          <GalleryBrowser
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir="quanneng-huitu"
            height="53vh"
            onSendToReference={(url: string) => addAssetUrl(url) && toast('success', '已添加到参考图')}
            onEditImage={(url: string) => {
              if (addAssetUrl(url)) {
                setPreviewImageUrl(url);
                toast('success', '已添加为参考图');
              }
            }}
            onSendToPostProcess={(url: string) => {
              setResultImages([url]);
              run.setShown(0);
              toast('success', '已发送到后期处理');
            }}
          />
        ) : undefined
      }
    />
  );
}

export default AllPowerDrawing;
