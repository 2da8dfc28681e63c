// "全局音频", "TTS 参数" and "音乐参数": the active direction's narration and music fields (their paid
// buttons sit in the page's pinned action area, in view as the page opens).
import { Card, Input, InputNumber, Select, Space, Switch, Typography } from 'antd';
import { TTS_EMOTIONS, TTS_VOICES } from '../../../presets/videoStudio';
import { CompactAudioPlayer } from './CompactAudioPlayer';
import { Labelled } from '../../../kits/generation/Labelled';
import type { Direction } from '../studio/types';

export interface AudioPanelsProps {
  direction: Direction | undefined;
  onChange: (patch: Partial<Direction>) => void;
}

const label = { fontWeight: 500, marginRight: 8 } as const;

export function AudioPanels(p: AudioPanelsProps) {
  const d = p.direction;
  if (!d) return null;
  const lyrics = d.musicMode === 'lyrics';
  return (
    <Space direction="vertical" style={{ width: '100%' }} size={8}>
      <Card size="small" title="全局音频">
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 4 }}>
          <span style={label}>TTS语音剧本：</span>
          <Switch checkedChildren="选中" unCheckedChildren="不选" checked={d.useGlobalTtsInCompose !== false} onChange={(v) => p.onChange({ useGlobalTtsInCompose: v })} />
          <CompactAudioPlayer src={d.globalAudioUrl} testId="narration-player" />
        </div>
        <Input.TextArea
          autoSize={{ minRows: 2, maxRows: 6 }}
          placeholder="跨镜头的完整旁白（分析后自动填充）"
          value={d.globalTtsScript ?? ''}
          onChange={(e) => p.onChange({ globalTtsScript: e.target.value })}
        />
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, margin: '8px 0 4px' }}>
          <span style={label}>背景音乐描述：</span>
          <Switch checkedChildren="选中" unCheckedChildren="不选" checked={d.useGlobalMusicInCompose !== false} onChange={(v) => p.onChange({ useGlobalMusicInCompose: v })} />
          <CompactAudioPlayer src={d.globalMusicUrl} testId="music-player" />
        </div>
        <Input.TextArea
          autoSize={{ minRows: 2, maxRows: 6 }}
          placeholder={lyrics ? '完整歌词正文（支持 [Verse][Chorus][Bridge] 标签）' : '背景音乐风格/情绪（分析后自动填充）'}
          value={d.globalMusicDesc ?? ''}
          onChange={(e) => p.onChange({ globalMusicDesc: e.target.value })}
        />
        <div style={{ margin: '8px 0 4px' }}>
          <span style={label}>风格情感描述：</span>
          <Typography.Text type="secondary">{lyrics ? 'tags（英文逗号分隔）' : '拼到 description'}</Typography.Text>
        </div>
        <Input
          placeholder={lyrics ? '流行,民谣,旋律,电影感,女声' : '流行、电影感、舒缓'}
          value={d.musicStyleDesc ?? ''}
          onChange={(e) => p.onChange({ musicStyleDesc: e.target.value })}
        />
      </Card>
      <Card size="small" title="TTS 参数">
        <Space wrap>
          <Labelled label="音色">
            <Select style={{ width: 140 }} placeholder="选择音色" options={[...TTS_VOICES]} value={d.ttsVoiceId || 'Elegant_Man'} onChange={(v) => p.onChange({ ttsVoiceId: v })} />
          </Labelled>
          <Labelled label="情感">
            <Select style={{ width: 110 }} placeholder="选择情感" options={[...TTS_EMOTIONS]} value={d.ttsEmotion || 'happy'} onChange={(v) => p.onChange({ ttsEmotion: v })} />
          </Labelled>
          <Labelled label="语速">
            <InputNumber aria-label="语速" style={{ width: 110 }} min={0.5} max={2} step={0.1} addonAfter="×" value={d.ttsSpeed ?? 1} onChange={(v) => p.onChange({ ttsSpeed: Number(v ?? 1) })} />
          </Labelled>
          <Labelled label="音调">
            <InputNumber aria-label="音调" style={{ width: 120 }} min={-12} max={12} step={1} addonAfter="半音" value={d.ttsPitch ?? 0} onChange={(v) => p.onChange({ ttsPitch: Number(v ?? 0) })} />
          </Labelled>
        </Space>
      </Card>
      <Card size="small" title="音乐参数">
        <Space wrap>
          <Labelled label="标题">
            <Input
              style={{ width: 240 }}
              maxLength={80}
              placeholder={lyrics ? '歌曲标题（必填）' : '歌曲标题（选填，留空 Suno 自动取）'}
              value={d.musicTitle ?? ''}
              onChange={(e) => p.onChange({ musicTitle: e.target.value })}
            />
          </Labelled>
          <Labelled label="模式">
            <Select
              style={{ width: 230 }}
              value={lyrics ? 'lyrics' : 'inspiration'}
              options={[
                { value: 'inspiration', label: '灵感模式（描述+纯音乐）' },
                { value: 'lyrics', label: '歌词模式（标题+歌词+tags）' },
              ]}
              onChange={(v) => p.onChange({ musicMode: v })}
            />
          </Labelled>
          <Labelled label="纯音乐">
            <Switch
              checkedChildren="纯音乐"
              unCheckedChildren="含人声"
              disabled={lyrics}
              checked={d.musicInstrumental !== false}
              onChange={(v) => p.onChange({ musicInstrumental: v })}
            />
          </Labelled>
          <Typography.Text type="secondary">{lyrics ? '歌词模式不支持' : '是否生成无人声纯演奏'}</Typography.Text>
        </Space>
      </Card>
    </Space>
  );
}
