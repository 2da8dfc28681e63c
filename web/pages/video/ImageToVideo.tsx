// 商品视频: product photos in, a storyboard, keyframes, clips, narration, music and the film out.
// The page only lays out what useImageToVideo holds.
import { Button, Card, Select, Space, Typography } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { useEffect, useMemo, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { ActionArea, countRuns, pinnedPane, runCountsText, useRunStep } from '../../kits/generation/ActionArea';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { useOneRun } from '../../kits/generation/useOneRun';
import { priceLabel, sumPriceLabel } from '../../kits/generation/priceLabel';
import { FINAL_VIDEO_CATEGORY } from '../../services/gallery/videoSetManifest';
import { useStore } from '../../shell/store';
import { useImageToVideo } from './useImageToVideo';
import { LeftColumn } from './components/LeftColumn';
import { StoryboardTable } from './components/StoryboardTable';
import { AudioPanels } from './components/AudioPanels';
import { WorksList } from './components/WorksList';
import { FfmpegPathSetting } from './components/FfmpegPathSetting';
import { MassGalleryPanel } from './components/MassGalleryPanel';
import { IMAGE_TO_VIDEO_HELP } from './helpGuide';
import { ReviewResultModal } from './studio/review';
import { cloneAnalysisEstimate, optimizeEstimate, productAnalysisEstimate, reviewEstimate } from './studio/estimates';
import { clipEstimate, keyframeEstimate, musicEstimate, selectedClipsEstimate, selectedKeyframeCount, ttsEstimate } from './studio/mediaEstimates';
import { composableShots } from './studio/compose';
import { shownSetId, shownSetShots, storyboardSetIds, storyboardSetLabels } from './studio/studioFiles';
import { audioStateText, patchDirection } from './studio/audio';
import type { Direction, ShotStatus, StudioState } from './studio/types';

/** What a long studio step shows while it runs, by the state flag that marks it. */
const STUDIO_STEPS: ReadonlyArray<readonly [keyof StudioState, string]> = [
  ['analyzingClone', '正在分析参考视频，生成分镜表'],
  ['analyzingProduct', '正在分析商品图，生成分镜表'],
  ['reviewingShotDirections', '正在评审分镜'],
  ['optimizingShotDirections', '正在按评审优化分镜'],
  ['generatingStoryboard', '正在绘制关键帧'],
  ['assembling', '正在用 ffmpeg 合成完整视频'],
  ['mixingAudio', '正在混入口播音频'],
  ['generatingTts', '正在生成口播音频'],
  ['generatingMusic', '正在生成背景音乐'],
];

/** A shot's status as a run count: a drawing or clip in work runs, a clip is a success. */
const SHOT_RUN: Partial<Record<ShotStatus, string>> = {
  storyboard_generating: 'running',
  video_generating: 'running',
  video_done: 'success',
  audio_mixed: 'success',
  failed: 'failed',
};

/** A vertical drag bar that resizes the area above it between `min` and 60 % of the column. */
function useDragHeight(initial: () => number, min: number) {
  const [height, setHeight] = useState(initial);
  const start = (e: ReactMouseEvent) => {
    const y0 = e.clientY;
    const h0 = height;
    const max = Math.max(min, Math.round(window.innerHeight * 0.6));
    const move = (ev: MouseEvent) => setHeight(Math.min(max, Math.max(min, h0 + ev.clientY - y0)));
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };
  return [height, start] as const;
}

function DragBar({ title, onMouseDown }: { title: string; onMouseDown: (e: ReactMouseEvent) => void }) {
  return <div title={title} aria-label={title} onMouseDown={onMouseDown} style={{ height: 8, cursor: 'row-resize', background: '#f0f0f0', borderRadius: 4, margin: '4px 0' }} />;
}

// The studio's paid steps: one run per click (the studio keeps each step's own state).
const PAID_STEPS = [
  'handleAnalyzeClone',
  'handleAnalyzeProduct',
  'handleReviewShotDirections',
  'handleOneClickOptimize',
  'handleGenerateStoryboardImages',
  'handleGenerateSingleStoryboard',
  'handleSubmit',
  'handleGenerateTtsForActiveDirection',
  'handleGenerateMusicForActiveDirection',
] as const;

export function ImageToVideo() {
  const raw = useImageToVideo();
  const steps = useOneRun('image-to-video', 'step');
  const studio = { ...raw };
  for (const name of PAID_STEPS) {
    const step = raw[name] as (...args: unknown[]) => Promise<unknown>;
    (studio as Record<string, unknown>)[name] = (...args: unknown[]) => steps.run(() => step(...args), [name, ...args].join(':'));
  }
  const { state: s, port } = studio;
  const rootPath = useStore((x) => x.currentProject?.rootPath ?? '');
  // Prices follow the model and task configuration as it loads.
  useStore((x) => x.modelConfigs.length + x.taskTypeConfigs.length);
  const [helpOpen, setHelpOpen] = useState(false);
  const [worksHeight, startWorksDrag] = useDragHeight(() => Math.round(window.innerHeight / 2), 120);
  const [tableHeight, startTableDrag] = useDragHeight(() => 520, 200);

  const shown = shownSetShots(s);
  const setIds = storyboardSetIds(s.cloneShots);
  const direction = s.directions.find((d) => d.id === s.activeDirectionId);
  const setLabels = storyboardSetLabels(setIds, s.directions);

  // "生成选中视频" sums over the chosen shots: none chosen shows 0.
  const labels = {
    analysis: priceLabel('生成分镜', productAnalysisEstimate(s)),
    clone: priceLabel('分解成分镜', cloneAnalysisEstimate(s)),
    review: priceLabel('分镜评审', reviewEstimate(s)),
    optimize: priceLabel('一键优化分镜', optimizeEstimate(s)),
    keyframes: priceLabel('绘制选中的关键帧', keyframeEstimate(s, selectedKeyframeCount(s))),
    keyframe: priceLabel('绘制分镜', keyframeEstimate(s, 1)),
    clips: sumPriceLabel('生成选中视频', selectedClipsEstimate(s)),
    tts: priceLabel('生成语音', ttsEstimate(s)),
    music: priceLabel('生成音乐', musicEstimate(s, studio.options.music)),
  };
  const canAssemble = composableShots(shown).length > 0;
  const ttsText = (direction?.globalTtsScript || '').trim();
  const musicText = (direction?.globalMusicDesc || '').trim();

  const runStep = useRunStep();
  const stepFlag = STUDIO_STEPS.find(([flag]) => s[flag]);
  // The film shows how far the host's ffmpeg is once it reports.
  const composing = stepFlag?.[0] === 'assembling' && s.composePercent !== undefined;
  const stepText = composing ? '正在合成完整视频' : stepFlag?.[1] ?? '';
  const stepPercent = composing ? s.composePercent : undefined;
  const { to: stepTo, end: stepEnd } = runStep;
  useEffect(() => (stepText ? stepTo(stepText, stepPercent) : stepEnd()), [stepText, stepPercent, stepTo, stepEnd]);

  // Narration and music as they render, from their tasks in the store.
  const audioTaskIds = s.tasks.filter((r) => r.role === 'narration' || r.role === 'music').map((r) => String(r.taskId));
  const audioTaskStatuses = useStore((x) => audioTaskIds.map((id) => x.runningTasks.find((t) => String(t.id) === id)?.status ?? '').join('|'));
  const statusOf = (taskId: number | string) => audioTaskStatuses.split('|')[audioTaskIds.indexOf(String(taskId))] || undefined;
  const audioStates = (['narration', 'music'] as const).map((role) => audioStateText(s, role, statusOf)).filter(Boolean);
  const shotCounts = runCountsText(countRuns(shown.filter((x) => x.selected).map((x) => ({ status: SHOT_RUN[x.status] }))));
  const runStatus =
    shotCounts || audioStates.length || s.composeFailure ? (
      <>
        {[shotCounts, ...audioStates].filter(Boolean).join(' · ')}
        {s.composeFailure ? (
          <span data-testid="compose-failure" style={{ color: '#cf1322', marginLeft: shotCounts || audioStates.length ? 8 : 0 }}>
            合成失败：{s.composeFailure}
          </span>
        ) : null}
      </>
    ) : undefined;

  const onDirection = useMemo(() => (patch: Partial<Direction>) => direction && patchDirection(port, direction.id, patch), [port, direction]);

  return (
    <div style={{ display: 'flex', gap: 12, padding: 12, alignItems: 'flex-start' }} data-testid="image-to-video">
      <div style={{ width: 380, flex: 'none', ...pinnedPane() }} data-testid="studio-left">
        <Space style={{ width: '100%', justifyContent: 'space-between', marginBottom: 8 }}>
          <Typography.Title level={4} style={{ margin: 0 }}>
            商品视频
          </Typography.Title>
          <Space>
            <Button size="small" icon={<ReloadOutlined />} onClick={studio.handleReset}>
              刷新页面
            </Button>
            <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)}>
              查看帮助
            </Button>
          </Space>
        </Space>
        <LeftColumn studio={studio} analysisLabel={labels.analysis} cloneLabel={labels.clone} />
      </div>
      <div style={{ flex: 1, minWidth: 0 }}>
        <Card size="small" title="视频作品" extra={<Typography.Text type="secondary">完整成片 / 手动添加素材</Typography.Text>}>
          <div style={{ maxHeight: worksHeight, overflow: 'auto' }}>
            <WorksList rows={s.tasks} onDelete={(id) => {
              port.set((x) => ({ tasks: x.tasks.filter((r) => r.id !== id) }));
              port.toast('success', '已删除任务');
            }} />
          </div>
        </Card>
        <DragBar title="上下拖拽调节视频作品区高度" onMouseDown={startWorksDrag} />
        <Space wrap style={{ marginBottom: 8 }}>
          <span>分镜表</span>
          <Select
            style={{ minWidth: 220 }}
            value={shownSetId(s) || undefined}
            placeholder="分镜表"
            options={setIds.map((id) => ({ value: id, label: setLabels[id] }))}
            onChange={(v) => studio.set({ activeSetId: v })}
          />
        </Space>
        <StoryboardTable
          rootPath={rootPath}
          shots={shown}
          pageModel={s.selectedVideoModel}
          videoOptions={studio.options.video}
          keyframeLabel={labels.keyframe}
          clipLabel={(shot) => priceLabel('生成视频', clipEstimate(s, shot))}
          drawing={(shot) => !!s.submittingStoryboard[shot.id] || shot.status === 'storyboard_generating'}
          submitting={(shot) => !!s.submitting[shot.id]}
          height={tableHeight}
          onUpdate={studio.updateCloneShot}
          onDraw={(id) => void studio.handleGenerateSingleStoryboard(id)}
          onClip={(id) => void studio.handleSubmit(id)}
          onDropImage={(id, d) => void studio.handleDropStoryboardImage(id, d)}
          onDropVideo={(id, f) => void studio.handleDropStoryboardVideo(id, f)}
          onDeleteImage={studio.handleDeleteStoryboardImage}
          onDeleteVideo={studio.handleDeleteStoryboardVideo}
        />
        {s.storyboardWarnings.length ? (
          <Card size="small" title="分镜质量警示（仅提示，不阻断生成）" style={{ marginTop: 8 }} data-testid="storyboard-warnings">
            {s.storyboardWarnings.map((w) => (
              <div key={w} style={{ fontSize: 12, color: '#ad6800' }}>
                · {w}
              </div>
            ))}
          </Card>
        ) : null}
        <DragBar title="上下拖拽调节分镜表显示范围" onMouseDown={startTableDrag} />
        <AudioPanels direction={direction} onChange={onDirection} />
        <div style={{ marginTop: 8 }}>
          <FfmpegPathSetting />
        </div>
        <div style={{ marginTop: 12 }}>
          <GalleryBrowser
            key={`gallery-${s.galleryRefreshKey}`}
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir={FINAL_VIDEO_CATEGORY}
            enableVideoSetVirtualCategory
            height={520}
            onSendToReference={studio.handleGallerySendToReference}
            onSendToBrandRef={studio.handleGallerySendToBrandRef}
            onSendToVideoEditor={studio.handleGallerySendToVideoEditor}
            onLoadVideoSet={studio.handleLoadVideoSet}
          />
        </div>
        <Card size="small" title="半成品库（默认 MASS：分镜图 / 视频片段 / 口播 / BGM）" style={{ marginTop: 12 }}>
          <MassGalleryPanel
            rootPath={rootPath}
            galleryRefreshKey={s.galleryRefreshKey}
            onSendToReference={studio.handleGallerySendToReference}
            onSendToBrandRef={studio.handleGallerySendToBrandRef}
            onSendToVideoEditor={studio.handleGallerySendToVideoEditor}
            onLoadVideoSet={studio.handleLoadVideoSet}
            onDeleted={() => studio.set({ galleryRefreshKey: s.galleryRefreshKey + 1 })}
          />
        </Card>
        <ActionArea step={runStep.step} status={runStatus}>
          <Space wrap>
            <Button loading={s.reviewingShotDirections} onClick={() => void studio.handleReviewShotDirections()}>
              {labels.review}
            </Button>
            <Button disabled={!s.shotDirectionReviewResult} onClick={() => studio.set({ reviewModalVisible: true })}>
              查看评审结果
            </Button>
            <Button loading={s.optimizingShotDirections} onClick={() => void studio.handleOneClickOptimize()}>
              {labels.optimize}
            </Button>
            <Button loading={s.generatingStoryboard} onClick={() => void studio.handleGenerateStoryboardImages()}>
              {labels.keyframes}
            </Button>
            <Button type="primary" loading={!!s.submitting.__batch__} onClick={() => void studio.handleSubmit()}>
              {labels.clips}
            </Button>
            {direction ? (
              <>
                <Button disabled={!ttsText || !s.selectedSpeechModel || s.generatingTts} loading={s.generatingTts} onClick={() => void studio.handleGenerateTtsForActiveDirection()}>
                  {labels.tts}
                </Button>
                <Button disabled={!musicText || !s.selectedMusicModel || s.generatingMusic} loading={s.generatingMusic} onClick={() => void studio.handleGenerateMusicForActiveDirection()}>
                  {labels.music}
                </Button>
              </>
            ) : null}
            <Button type="primary" danger disabled={!canAssemble} loading={s.assembling} onClick={() => void studio.handleAssemble()}>
              合成完整视频
            </Button>
          </Space>
        </ActionArea>
      </div>
      <ReviewResultModal open={s.reviewModalVisible} result={s.shotDirectionReviewResult} onClose={() => studio.set({ reviewModalVisible: false })} />
      <HelpDialog
        open={helpOpen}
        title="商品视频 - 帮助"
        width={680}
        onClose={() => setHelpOpen(false)}
        text={IMAGE_TO_VIDEO_HELP}
        footer={<Button type="primary" onClick={() => setHelpOpen(false)}>知道了</Button>}
      />
    </div>
  );
}

export default ImageToVideo;
