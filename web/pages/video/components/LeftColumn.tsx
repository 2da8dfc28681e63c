// The studio's left column: mode, image and video cards, models and parameters, the direction
// and the analysis button with its price, pinned to the column's foot.
import { Button, Card, Collapse, Image, Input, InputNumber, Radio, Select, Space, Typography, Upload } from 'antd';
import { CloseCircleFilled, PlusOutlined } from '@ant-design/icons';
import { DURATION_VALUES, PRODUCT_DIRECTOR_OPTIONS, RATIO_VALUES, RESOLUTION_VALUES } from '../../../presets/videoStudio';
import { ModelSelect } from '../../../services/models/ModelSelect';
import { getCapForModel } from '../studio/vocabulary';
import { ActionArea } from '../../../kits/generation/ActionArea';
import type { ImageToVideoStudio } from '../useImageToVideo';
import type { StudioMode } from '../studio/types';

function ImageCard({ title, images, onAdd, onRemove, testId }: { title: string; images: string[]; onAdd: (files: File[]) => void; onRemove: (i: number) => void; testId: string }) {
  return (
    <Card size="small" title={title} data-testid={testId}>
      <Space wrap>
        {images.map((url, i) => (
          <div key={url + i} style={{ position: 'relative' }}>
            <Image src={url} width={72} height={72} style={{ objectFit: 'cover', borderRadius: 4 }} />
            <CloseCircleFilled style={{ position: 'absolute', right: -6, top: -6, color: '#ff4d4f', cursor: 'pointer' }} onClick={() => onRemove(i)} />
          </div>
        ))}
        {images.length < 4 ? (
          <Upload
            accept="image/*"
            multiple
            showUploadList={false}
            beforeUpload={(file, list) => {
              if (file === list[0]) onAdd(list as unknown as File[]);
              return false;
            }}
          >
            <div style={{ width: 72, height: 72, border: '1px dashed #d9d9d9', borderRadius: 4, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer' }}>
              <PlusOutlined />
            </div>
          </Upload>
        ) : null}
      </Space>
    </Card>
  );
}

export function LeftColumn({ studio, analysisLabel, cloneLabel }: { studio: ImageToVideoStudio; analysisLabel: string; cloneLabel: string }) {
  const { state: s, options: o, set } = studio;
  const cap = getCapForModel(s.selectedVideoModel);
  const clone = s.mode === 'video_clone';
  return (
    <>
      <Space direction="vertical" style={{ width: '100%' }} size={8}>
        <Radio.Group value={s.mode} onChange={(e) => set({ mode: e.target.value as StudioMode })} optionType="button" buttonStyle="solid">
          <Radio.Button value="reference_image_video">商品图生视频</Radio.Button>
          <Radio.Button value="video_clone">视频复刻</Radio.Button>
        </Radio.Group>
        <ImageCard title="商品主图" testId="product-card" images={s.productImages} onAdd={(f) => void studio.addImages('productImages', f)} onRemove={(i) => studio.removeImage('productImages', i)} />
        <ImageCard title="场景/模特/道具参考图" testId="style-card" images={s.refImages} onAdd={(f) => void studio.addImages('refImages', f)} onRemove={(i) => studio.removeImage('refImages', i)} />
        {clone ? (
          <Card size="small" title={`参考视频 (${s.referenceVideos.length}/3)`}>
            <Space wrap>
              {s.referenceVideos.map((url, i) => (
                <div key={i} style={{ position: 'relative' }}>
                  <video src={url} muted style={{ width: 120, height: 72, background: '#000', borderRadius: 4 }} />
                  {i === 0 ? <span style={{ position: 'absolute', left: 4, top: 2, background: '#1677ff', color: '#fff', fontSize: 11, padding: '0 4px', borderRadius: 3 }}>主</span> : null}
                  <CloseCircleFilled style={{ position: 'absolute', right: -6, top: -6, color: '#ff4d4f', cursor: 'pointer' }} onClick={() => set({ referenceVideos: s.referenceVideos.filter((_, j) => j !== i) })} />
                </div>
              ))}
              {s.referenceVideos.length < 3 ? (
                <Upload accept="video/*" showUploadList={false} beforeUpload={(file) => (void studio.addReferenceVideo(file as unknown as File), false)}>
                  <Button icon={<PlusOutlined />}>添加视频</Button>
                </Upload>
              ) : null}
            </Space>
          </Card>
        ) : null}
        <Card size="small" title="模型与参数">
          <Space direction="vertical" style={{ width: '100%' }} size={6}>
            <div>图片分析模型<ModelSelect style={{ width: '100%' }} options={o.imageAnalysis} value={s.selectedImageAnalysisModel || undefined} onChange={(v) => set({ selectedImageAnalysisModel: String(v) })} /></div>
            <div>视频分析模型<ModelSelect style={{ width: '100%' }} options={o.videoAnalysis} value={s.selectedVideoAnalysisModel || undefined} onChange={(v) => set({ selectedVideoAnalysisModel: String(v) })} /></div>
            <div>绘图模型<ModelSelect style={{ width: '100%' }} options={o.drawing} value={s.selectedDrawingModel || undefined} onChange={(v) => set({ selectedDrawingModel: String(v) })} /></div>
            <div>视频模型<ModelSelect data-testid="video-model" style={{ width: '100%' }} options={o.video} value={s.selectedVideoModel || undefined} onChange={(v) => studio.chooseVideoModel(String(v))} /></div>
            <div>克隆 (暂不开放)<ModelSelect disabled style={{ width: '100%' }} options={o.clone} value={s.selectedCloneModel || undefined} /></div>
            <div>语音<ModelSelect disabled style={{ width: '100%' }} options={o.speech} value={s.selectedSpeechModel || undefined} /></div>
            <div>音乐<ModelSelect disabled style={{ width: '100%' }} options={o.music} value={s.selectedMusicModel || undefined} /></div>
            {/* three pickers side by side, each under its label like the models above */}
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, minmax(0, 1fr))', gap: 8 }}>
              <div>时长<Select aria-label="时长" style={{ width: '100%' }} value={s.duration} onChange={(v) => set({ duration: v })} options={DURATION_VALUES.map((v) => ({ value: v, label: v === '-1' ? '自动' : `${v}s`, disabled: !cap.durations.includes(v) }))} /></div>
              <div>比率<Select aria-label="比率" style={{ width: '100%' }} value={s.ratio} onChange={(v) => set({ ratio: v })} options={RATIO_VALUES.map((v) => ({ value: v, label: v === 'adaptive' ? '自适应' : v, disabled: !cap.ratios.includes(v) }))} /></div>
              <div>尺寸<Select aria-label="尺寸" style={{ width: '100%' }} value={s.resolution || undefined} onChange={(v) => set({ resolution: v })} options={RESOLUTION_VALUES.map((v) => ({ value: v, label: v, disabled: !cap.resolutions.includes(v) }))} /></div>
            </div>
            {cap.imagePolicy ? <Typography.Text type="secondary" style={{ fontSize: 12 }}>{cap.imagePolicy}</Typography.Text> : null}
          </Space>
        </Card>
        {!clone ? (
          <Card size="small" title="视频方向（单选）">
            <Radio.Group value={s.enabledDirections[0]} onChange={(e) => studio.toggleDirectionEnabled(e.target.value)}>
              <Space wrap>
                {s.directions.map((d) => (
                  <Radio key={d.id} value={d.id}>
                    {d.label}
                  </Radio>
                ))}
              </Space>
            </Radio.Group>
          </Card>
        ) : null}
        <Card size="small" title="任务操作">
          <Space direction="vertical" style={{ width: '100%' }} size={6}>
            <Typography.Text style={{ fontSize: 12 }}>补充提示词(可选)：产品名、核心功能、尺寸、功率等物理参数或场景约定；作为高优先级商品事实注入分镜生成。</Typography.Text>
            <Input.TextArea
              maxLength={500}
              showCount
              autoSize={{ minRows: 2, maxRows: 5 }}
              placeholder="例：产品名 XX牌智能保温杯 | 容量 500ml | 重量 280g | 核心功能 6小时保温/IPX7防水/一键开盖"
              value={s.supplementalHint}
              onChange={(e) => set({ supplementalHint: e.target.value })}
            />
            <Space>
              <span>分镜总时长(秒)</span>
              <InputNumber aria-label="分镜总时长(秒)" min={4} max={120} step={1} value={Number(s.totalDuration) || 15} onChange={(v) => set({ totalDuration: String(v ?? 15) })} />
            </Space>
            {!clone ? (
              <Collapse
                size="small"
                items={[
                  {
                    key: 'adv',
                    label: '高级导演参数',
                    children: (
                      <Space direction="vertical" style={{ width: '100%' }}>
                        <Typography.Text type="secondary" style={{ fontSize: 12 }}>默认自动匹配视频方向和产品类型；商品保护强度固定为严格。</Typography.Text>
                        {PRODUCT_DIRECTOR_OPTIONS.map((opt) => (
                          <Space key={opt.key}>
                            <span style={{ width: 90, display: 'inline-block' }}>{opt.pickerLabel ?? opt.label}</span>
                            <Select
                              style={{ width: 160 }}
                              value={(s.productDirectorSettings as unknown as Record<string, string>)[opt.key] ?? 'auto'}
                              options={opt.values}
                              onChange={(v) => set({ productDirectorSettings: { ...s.productDirectorSettings, [opt.key]: v } })}
                            />
                          </Space>
                        ))}
                      </Space>
                    ),
                  },
                ]}
              />
            ) : null}
          </Space>
        </Card>
      </Space>
      {/* Pinned to the foot of the column (a child of its scrolling box, so that it can stick): the
          analysis is paid and must be in view as the page opens. */}
      <ActionArea style={{ marginTop: 8 }}>
        {clone ? (
          <Button type="primary" block loading={s.analyzingClone} onClick={() => void studio.handleAnalyzeClone()}>
            {cloneLabel}
          </Button>
        ) : (
          <Button type="primary" block loading={s.analyzingProduct} onClick={() => void studio.handleAnalyzeProduct()}>
            {analysisLabel}
          </Button>
        )}
      </ActionArea>
    </>
  );
}
