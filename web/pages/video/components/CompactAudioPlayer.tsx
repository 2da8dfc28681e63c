// A one-line audio player: play/pause, a bar that seeks where it is clicked, elapsed and total
// time, and a right-click "下载音频".
import { Dropdown } from 'antd';
import { CaretRightOutlined, PauseOutlined } from '@ant-design/icons';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { saveDownload } from '../../../services/hostKit';
import { toast } from '../../main-image/toast';
import { rejectionText } from '../../../services/rejectionText';

export function formatClock(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The download name: the address's last segment, decoded, without any folder part. */
export function audioDownloadName(url: string): string {
  const clean = url.split(/[?#]/)[0];
  let last = clean.slice(clean.lastIndexOf('/') + 1);
  try {
    last = decodeURIComponent(last);
  } catch {
    /* keep the encoded text */
  }
  const name = last.split(/[\\/]/).pop() ?? '';
  return name || 'audio.mp3';
}

async function download(url: string): Promise<void> {
  try {
    const blob = await (await fetch(url)).blob();
    await saveDownload(blob, audioDownloadName(url)).catch(() => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = audioDownloadName(url);
      a.click();
    });
  } catch (e) {
    toast('error', '下载失败：' + rejectionText(e, String(e)));
  }
}

export function CompactAudioPlayer({ src, testId }: { src?: string; testId?: string }) {
  const ref = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState(0);
  const [length, setLength] = useState(NaN);
  useEffect(() => {
    setPlaying(false);
    setTime(0);
    setLength(NaN);
  }, [src]);
  if (!src) return <span style={{ color: '#999', fontSize: 12 }} data-testid={testId}>暂无音频</span>;
  const toggle = () => {
    const a = ref.current;
    if (!a) return;
    if (a.paused) void a.play().then(() => setPlaying(true), () => setPlaying(false));
    else {
      a.pause();
      setPlaying(false);
    }
  };
  const seek = (e: MouseEvent<HTMLDivElement>) => {
    const a = ref.current;
    if (!a || !Number.isFinite(a.duration)) return;
    const box = e.currentTarget.getBoundingClientRect();
    a.currentTime = Math.max(0, Math.min(1, (e.clientX - box.left) / box.width)) * a.duration;
  };
  const ratio = Number.isFinite(length) && length > 0 ? time / length : 0;
  return (
    <Dropdown trigger={['contextMenu']} menu={{ items: [{ key: 'dl', label: '下载音频', onClick: () => void download(src) }] }}>
      <div data-testid={testId} data-src={src} style={{ display: 'flex', alignItems: 'center', gap: 6, minWidth: 200 }}>
        <audio
          ref={ref}
          src={src}
          preload="metadata"
          onTimeUpdate={(e) => setTime(e.currentTarget.currentTime)}
          onLoadedMetadata={(e) => setLength(e.currentTarget.duration)}
          onEnded={() => setPlaying(false)}
        />
        <span role="button" aria-label={playing ? '暂停' : '播放'} onClick={toggle} style={{ cursor: 'pointer' }}>
          {playing ? <PauseOutlined /> : <CaretRightOutlined />}
        </span>
        <div onClick={seek} style={{ flex: 1, height: 6, background: '#eee', borderRadius: 3, cursor: 'pointer', position: 'relative' }}>
          <div style={{ width: `${ratio * 100}%`, height: '100%', background: '#1677ff', borderRadius: 3 }} />
        </div>
        <span style={{ fontSize: 12, color: '#666' }} data-testid={testId ? `${testId}-clock` : undefined}>
          {formatClock(time)} / {formatClock(length)}
        </span>
      </div>
    </Dropdown>
  );
}
