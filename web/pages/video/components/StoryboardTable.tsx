// The storyboard table of the shown set: selection, preview box (keyframe or clip, drop target),
// the two editable prompts, the shot's length and model, and its two buttons with their prices.
import { Button, Checkbox, Image, Input, Modal, Select, Space, Table, Tooltip, Typography } from 'antd';
import { DeleteOutlined, ExpandOutlined, SwapOutlined } from '@ant-design/icons';
import { useRef, useState, type DragEvent } from 'react';
import { DURATION_VALUES } from '../../../presets/videoStudio';
import { ModelSelect } from '../../../services/models/ModelSelect';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { getCapForModel } from '../studio/vocabulary';
import { useDisplayAddress } from './shotMedia';
import type { CloneShot } from '../studio/types';

const STATUS_TEXT: Record<string, string> = {
  draft: '待绘制',
  storyboard_generating: '关键帧绘制中',
  storyboard_done: '关键帧已完成',
  video_generating: '视频生成中',
  video_done: '视频已完成',
  audio_mixed: '已混入口播',
  failed: '失败',
};

export interface StoryboardTableProps {
  rootPath: string;
  shots: CloneShot[];
  pageModel: string;
  videoOptions: ModelSelectOption[];
  /** The priced labels of a row's 绘制分镜 and 生成视频. */
  keyframeLabel: string;
  clipLabel: (shot: CloneShot) => string;
  drawing: (shot: CloneShot) => boolean;
  submitting: (shot: CloneShot) => boolean;
  height: number;
  onUpdate: (id: string, patch: Partial<CloneShot>) => void;
  onDraw: (id: string) => void;
  onClip: (id: string) => void;
  onDropImage: (id: string, data: DataTransfer | File) => void;
  onDropVideo: (id: string, file: File) => void;
  onDeleteImage: (id: string) => void;
  onDeleteVideo: (id: string) => void;
}

function PreviewBox({ shot, rootPath, p }: { shot: CloneShot; rootPath: string; p: StoryboardTableProps }) {
  const image = useDisplayAddress(rootPath, shot.previewLocalPath, shot.previewRemoteUrl || shot.previewImageUrl);
  const video = useDisplayAddress(rootPath, shot.videoLocalPath, shot.videoPreviewUrl || shot.videoRemoteUrl);
  const [open, setOpen] = useState(false);
  const [natural, setNatural] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const mode = video && (shot.previewMode === 'video' || !image) ? 'video' : 'image';
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    const file = e.dataTransfer.files?.[0];
    if (file && file.type.startsWith('video/')) p.onDropVideo(shot.id, file);
    else p.onDropImage(shot.id, e.dataTransfer);
  };
  const box = { width: '100%', maxWidth: 160, aspectRatio: '16 / 10', border: '1px dashed #d9d9d9', borderRadius: 6, display: 'flex', alignItems: 'center', justifyContent: 'center', position: 'relative' as const, overflow: 'hidden', background: '#fafafa' };
  if (shot.status === 'storyboard_generating') return <div style={box} data-testid="preview-box">绘制中...</div>;
  if (!image && !video)
    return (
      <div
        style={{ ...box, cursor: 'pointer', flexDirection: 'column' }}
        title="点击空白框添加分镜图；拖放图片/视频到此框可替换"
        data-testid="preview-box"
        onClick={() => input.current?.click()}
        onDragOver={(e) => e.preventDefault()}
        onDrop={onDrop}
      >
        {shot.status === 'failed' ? <Typography.Text type="danger">失败</Typography.Text> : null}
        <span>添加分镜图</span>
        <span style={{ fontSize: 11, color: '#999' }}>或拖放图片/视频</span>
        <input
          ref={input}
          type="file"
          accept="image/*,video/*"
          style={{ display: 'none' }}
          onChange={(e) => {
            const f = e.target.files?.[0];
            if (!f) return;
            if (f.type.startsWith('video/')) p.onDropVideo(shot.id, f);
            else p.onDropImage(shot.id, f);
            e.target.value = '';
          }}
        />
      </div>
    );
  return (
    <div style={box} data-testid="preview-box" data-mode={mode} onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
      {mode === 'video' ? (
        <video src={video} muted style={{ width: '100%', height: '100%', objectFit: 'contain' }} data-testid="shot-video" />
      ) : (
        <img src={image} alt={shot.title} title="点击按原始分辨率预览分镜图" style={{ width: '100%', height: '100%', objectFit: 'contain', cursor: 'zoom-in' }} data-testid="shot-keyframe" onClick={() => setOpen(true)} />
      )}
      <Space size={2} style={{ position: 'absolute', right: 2, top: 2, background: 'rgba(255,255,255,.8)', borderRadius: 4 }}>
        {image && video ? (
          <Tooltip title="切换关键帧/视频">
            <SwapOutlined onClick={() => p.onUpdate(shot.id, { previewMode: mode === 'video' ? 'image' : 'video' })} />
          </Tooltip>
        ) : null}
        <ExpandOutlined onClick={() => setOpen(true)} />
        <DeleteOutlined onClick={() => (mode === 'video' ? p.onDeleteVideo(shot.id) : p.onDeleteImage(shot.id))} />
      </Space>
      <Modal open={open} footer={null} width="80%" title={`${shot.index}. ${shot.title}${mode === 'image' && natural ? ' · ' + natural : ''}`} onCancel={() => setOpen(false)} destroyOnClose>
        {mode === 'video' ? (
          <video src={video} controls controlsList="nodownload noplaybackrate noremoteplayback" style={{ width: '100%' }} />
        ) : (
          <Image src={image} preview={false} onLoad={(e) => setNatural(`${e.currentTarget.naturalWidth}×${e.currentTarget.naturalHeight}`)} />
        )}
      </Modal>
    </div>
  );
}

export function StoryboardTable(p: StoryboardTableProps) {
  const columns = [
    {
      title: '镜头',
      key: 'shot',
      // Wide enough for an eight-character title and the longest status on one line each.
      width: 132,
      render: (_: unknown, s: CloneShot) => (
        <Space direction="vertical" size={2}>
          <Checkbox checked={s.selected} onChange={(e) => p.onUpdate(s.id, { selected: e.target.checked })}>
            {s.index}
          </Checkbox>
          <Typography.Text strong>{s.title}</Typography.Text>
          <Typography.Text type="secondary" style={{ fontSize: 12, whiteSpace: 'nowrap' }} data-status={s.status}>
            {s.duration}s · {STATUS_TEXT[s.status] ?? s.status}
          </Typography.Text>
        </Space>
      ),
    },
    { title: '预览', key: 'preview', width: 120, render: (_: unknown, s: CloneShot) => <PreviewBox shot={s} rootPath={p.rootPath} p={p} /> },
    {
      title: '静态提示词',
      key: 'static',
      render: (_: unknown, s: CloneShot) => (
        <Input.TextArea aria-label="静态提示词" autoSize={{ minRows: 4, maxRows: 10 }} value={s.staticPrompt} onChange={(e) => p.onUpdate(s.id, { staticPrompt: e.target.value })} />
      ),
    },
    {
      title: '动态提示词',
      key: 'motion',
      render: (_: unknown, s: CloneShot) => (
        <Input.TextArea
          aria-label="动态提示词(含TTS+音频)"
          placeholder="动态提示词(含TTS+音频)"
          autoSize={{ minRows: 4, maxRows: 10 }}
          value={s.motionPrompt}
          onChange={(e) => p.onUpdate(s.id, { motionPrompt: e.target.value })}
        />
      ),
    },
    {
      title: '操作',
      key: 'ops',
      width: 164,
      render: (_: unknown, s: CloneShot) => {
        const cap = getCapForModel(s.modelHint || p.pageModel);
        return (
          <Space direction="vertical" size={4} style={{ width: '100%' }}>
            <Select
              size="small"
              style={{ width: '100%' }}
              value={s.duration}
              options={DURATION_VALUES.map((v) => ({ value: v, label: v === '-1' ? '自动' : `${v}s`, disabled: !cap.durations.includes(v) }))}
              onChange={(v) => p.onUpdate(s.id, { duration: v })}
            />
            <ModelSelect size="small" style={{ width: '100%' }} allowClear placeholder="沿用页面视频模型" options={p.videoOptions} value={s.modelHint || undefined} onChange={(v) => p.onUpdate(s.id, { modelHint: String(v ?? '') })} />
            <Button size="small" block loading={p.drawing(s)} onClick={() => p.onDraw(s.id)}>
              {p.keyframeLabel}
            </Button>
            <Button size="small" block type="primary" loading={p.submitting(s)} onClick={() => p.onClip(s.id)}>
              {p.clipLabel(s)}
            </Button>
          </Space>
        );
      },
    },
  ];
  return (
    // Fixed layout: the shot, preview and action columns keep their widths and the two prompts
    // share the rest, so the table fits the studio's right column however narrow the window.
    <div style={{ maxHeight: p.height, overflow: 'auto' }}>
      <Table size="small" rowKey="id" pagination={false} tableLayout="fixed" columns={columns} dataSource={p.shots} locale={{ emptyText: '请在左侧分析生成分镜' }} />
    </div>
  );
}
